#pragma once
// The modal "Conversion Settings" window through which every conversion is chosen: source and target
// encoding, the three processing steps, a live preview of the result with its character count, the
// line-ending and Unicode analyses of the source, and a history of the conversions confirmed last.
//
// One shared instance for the whole run, created hidden; creating it fills the registry of encodings,
// builds the two encoding pop-ups (row i of either is registry element i) and loads the history.
// GetConverter runs the window modally and hands back the configured converter, or nullptr on Cancel.

#include "engine/BetterConvResult.h"
#include "engine/BetterConverter.h"
#include "engine/BetterEncoding.h"
#include "helpers/SpecialWindow.h"
#include "platform/FolderItem.h"
#include "platform/String.h"
#include "quibbet/QuibbetByteMap.h"
#include "settings/ConversionHistory.h"
#include "settings/ConversionPreview.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class BlarghField;
class LineTypeDetector;
class QCheckBox;
class QComboBox;
class QEventLoop;
class QLabel;
class QTimer;
class UpDownArrows;
class XButton;

class WinSettings : public SpecialWindow {
  Q_OBJECT

 public:
  // The shared window, created hidden (with its one-time set-up) when there is none.
  static WinSettings* Shared();
  ~WinSettings() override;

  // enc: the source when the caller knows it, nullptr to guess it from the preview; preview: the text or
  // its first part; partial: the preview is only the start of a longer text; fileName: for the title.
  // Runs the window modally; the converter chosen after OK, nullptr after Cancel.
  std::shared_ptr<BetterConverter> GetConverter(BetterEncodingPtr enc, const String& preview, bool partial,
                                                const String& fileName);
  // Prepares the window for a use; the first call also fills the registry, the pop-ups and the history.
  void Init();
  // Writes the history file. Runs once by itself when the application quits. A history file that could
  // not be read is left as it is: this run's rows alone would replace all of its own.
  void SaveHistory();
  // Whether the preview pane holds the whole text: a long one enters it piece by piece from the event loop.
  bool PaneComplete() const;

  std::shared_ptr<BetterConverter> Result;
  std::unique_ptr<BetterConvResult> data;
  bool IgnoreUpdateSel = false;
  bool PreviewWasPartial = false;

  QLabel* StaticText1 = nullptr;
  QComboBox* pmHistory = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  XButton* pbOK = nullptr;
  XButton* pbCancel = nullptr;
  BlarghField* efView = nullptr;
  QComboBox* cbTo = nullptr;
  QComboBox* cbFrom = nullptr;
  QLabel* stPreviewExplain = nullptr;
  QComboBox* pmPre = nullptr;
  QLabel* StaticText4 = nullptr;
  QComboBox* pmPost = nullptr;
  QLabel* StaticText5 = nullptr;
  QLabel* stStatus = nullptr;
  QLabel* StaticText6 = nullptr;
  QComboBox* pmLines = nullptr;
  QLabel* stLines = nullptr;
  UpDownArrows* laConvert = nullptr;
  QLabel* stCharCount = nullptr;
  QCheckBox* ckRoundTrip = nullptr;

 protected:
  WinSettings();
  friend class SpecialWindow;

  void Event_Open() override;
  void Layout() override;
  void CreateControls() override;
  void _CreateControls0();
  bool Event_CancelClose(bool appQuitting) override;
  void hideEvent(QHideEvent* event) override;

  void pmHistory_Change();
  void pbOK_Action();
  void pbCancel_Action();
  void efView_Open();
  void cbTo_Change();
  void cbFrom_Change();
  void pmPre_Open();
  void pmPre_Change();
  void pmPost_Open();
  void pmPost_Change();
  void pmLines_Open();
  void pmLines_Change();
  void laConvert_Up();
  void laConvert_Down();
  void ckRoundTrip_Action();

  void InitHistory();
  void BuildEncodings();
  void BuildUI();
  void AddToHistory();
  FolderItem HistoryFile() const;
  void UpdateSelection();
  void SetPreview(const String& s, bool partial);
  std::shared_ptr<BetterConverter> FinishOff();
  void BuildCustomEncodings();
  void BuildOneCustomEncoding(const String& script, const String& name);
  // The rest of a long preview into the pane at once (Select All wants all of it).
  void FlushPane();

  String Preview;
  bool CustomEncSep = false;

 private:
  void PMTrySelectEncoding(QComboBox* pm, const BetterEncodingPtr& enc);
  void AnalyseUTF(const String& s);
  void AnalyseLines(const String& s);
  // Result takes what the pop-ups show: Qt raises no change for a row that is shown already.
  void MatchResultToPopups();
  void SaveHistoryAtQuit();
  // The history pop-up shows the rows of the history, without raising its change.
  void ShowHistory();
  // Fills a processing pop-up after its "<none>" row, without raising its change.
  void AddProcessRows(QComboBox* pm, String (*name)(int32_t));
  void EndModal();
  // Shows the text in the pane, read by its tag (a long text first in part, the rest from the event loop);
  // *count, when asked for, gets its number of characters. known: what the preview knows of the text.
  void ShowInPane(String& text, int64_t* count, const ConversionPreview::KnownUTF8& known = {});
  void FillPane();
  // The pane tells that the preview failed, with the reason in data; OK is disabled.
  void ShowPreviewError();
  void StopFillingPane();
  // The pane's UTF-8 text from paneDone_ on to where a piece of about `want` bytes ends.
  size_t PieceEnd(size_t want);

  static constexpr int64_t kFirstPiece = 64 * 1024;  // a text up to this long enters the pane at once
  // What a longer text shows at once: screens of lines, each a paragraph of the pane's document to build.
  static constexpr size_t kOpeningPiece = 16 * 1024;
  static constexpr size_t kPiece = 1024 * 1024;

  std::optional<QuibbetByteMap> RemoveLowBytes;
  std::unique_ptr<LineTypeDetector> LineDetector;
  std::optional<int32_t> linesKind_;  // of the preview of this use
  QEventLoop* modalLoop_ = nullptr;
  bool endingModal_ = false;  // OK or Cancel is hiding the window
  QTimer* paneTimer_ = nullptr;
  bool paneFilling_ = false;
  std::string_view paneText_;  // UTF-8: of Preview, of data->Data or paneBytes_, while the pane takes it in
  std::string paneBytes_;      // the text read into UTF-8, when it was not
  ConversionPreview::PiecewiseUTF8 paneReader_;
  bool paneReading_ = false;  // paneText_ is what paneReader_ has read so far
  size_t paneDone_ = 0;
  ConversionHistory history_;
  qsizetype paneLine_ = 0;  // the length of the pane's last line so far
  bool savedAtQuit_ = false;
  bool historyRead_ = true;  // false: the history file exists but could not be read
};
