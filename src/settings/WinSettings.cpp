#include "settings/WinSettings.h"

#include "engine/BetterEncodingStuff.h"
#include "engine/BuiltInEncodings.h"
#include "engine/LineTypeDetector.h"
#include "engine/TextEncodeByScript.h"
#include "engine/UTFGuesser.h"
#include "helpers/BlarghField.h"
#include "helpers/InterfaceStuff.h"
#include "helpers/WenlosHandyStuff.h"
#include "helpers/WenlosHandyStuffQt.h"
#include "helpers/XButton.h"
#include "platform/OpenFolder.h"
#include "platform/Reporter.h"
#include "quibbet/Quibbet.h"
#include "settings/ConversionPreview.h"
#include "settings/UpDownArrows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHideEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

QLabel* MakeLabel(const QString& text, Qt::Alignment align) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  l->setAlignment(align | Qt::AlignVCenter);
  l->setFont(SpecialWindow::DesignFont(10));
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  l->setPalette(pal);
  return l;
}

QComboBox* MakePopup() {
  auto* p = new QComboBox();
  p->setFont(SpecialWindow::DesignFont(12));
  p->setMaxVisibleItems(30);
  return p;
}

bool IsSeparatorRow(const QComboBox* pm, int row) {
  return pm->itemData(row, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// The position of the first character at or after `from` that is CR or below (a possible line break),
// or n; adds the low surrogates before it to *lows.
qsizetype NextControl(const char16_t* p, qsizetype from, qsizetype n, int64_t* lows) {
  qsizetype i = from;
#ifdef __SSE2__
  const __m128i thirteen = _mm_set1_epi16(13);
  const __m128i zero = _mm_setzero_si128();
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xFC00));
  const __m128i lowSurrogate = _mm_set1_epi16(static_cast<short>(0xDC00));
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned controls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(v, thirteen), zero)));
    unsigned lowBits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), lowSurrogate)));
    if (controls != 0) {
      const int k = __builtin_ctz(controls) / 2;
      lowBits &= (1u << (2 * k)) - 1;
      if (lowBits != 0) *lows += __builtin_popcount(lowBits) / 2;
      return i + k;
    }
    if (lowBits != 0) *lows += __builtin_popcount(lowBits) / 2;
  }
#endif
  for (; i < n && p[i] > u'\r'; ++i) {
    if ((p[i] & 0xFC00) == 0xDC00) ++*lows;
  }
  return i;
}

// A line of more characters than this is broken in the pane: Qt lays out a paragraph as a whole, so a text
// of megabytes without a line break (the raw bytes of a UTF-16 target show none) would freeze the window.
constexpr qsizetype kLongestLine = 16 * 1024;

// Breaks every line longer than kLongestLine; *line is the length of the line that the text continues, and
// becomes that of its last line. A break never falls between the two halves of a surrogate pair.
void BreakLongLines(QString& text, qsizetype* line) {
  const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype n = text.size();
  auto isBreak = [](char16_t c) { return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; };
  qsizetype run = *line;
  qsizetype firstLong = -1;
  for (qsizetype i = 0; i < n; ++i) {
    run = isBreak(p[i]) ? 0 : run + 1;
    if (run > kLongestLine) {
      firstLong = i;
      break;
    }
  }
  if (firstLong < 0) {
    *line = run;
    return;
  }
  QString out;
  out.reserve(n + n / kLongestLine + 1);
  out.append(QStringView(p, firstLong));
  run = kLongestLine;
  for (qsizetype i = firstLong; i < n; ++i) {
    const char16_t c = p[i];
    if (isBreak(c)) {
      run = 0;
    } else if (run >= kLongestLine && !(QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(p[i - 1]))) {
      out.append(QChar(u'\n'));
      run = 1;
    } else {
      ++run;
    }
    out.append(QChar(c));
  }
  *line = run;
  text = std::move(out);
}

// The text for the pane, and its number of characters (a surrogate pair is one). Building a paragraph of
// the pane's document costs far more than a character, so the line breaks inside a run of lines become
// line separators and the document holds one paragraph per few thousand characters instead of one per
// line; the pane shows the same lines, and its plain text gives a line break for either. The first lines
// stay paragraphs of their own: the pane lays out what it shows first, and short texts cost no more. CR LF,
// like a lone CR or LF, is one break, as the pane would take it. A continuing piece goes on after text
// already in the pane, whose last line is *line characters long.
QString PaneText(QString out, int64_t* count, bool continuing, qsizetype* line) {
  constexpr qsizetype kParagraph = 4096;
  constexpr qsizetype kAsLines = 64 * 1024;
  char16_t* const p = reinterpret_cast<char16_t*>(out.data());
  const qsizetype n = out.size();
  qsizetype w = 0;
  qsizetype r = 0;
  qsizetype lastBreak = 0;
  int64_t lows = 0;
  while (r < n) {
    const qsizetype next = NextControl(p, r, n, &lows);
    if (w != r) std::memmove(p + w, p + r, static_cast<size_t>(next - r) * sizeof(char16_t));
    w += next - r;
    r = next;
    if (r == n) break;
    const char16_t c = p[r++];
    if (c != u'\n' && c != u'\r') {
      p[w++] = c;
      continue;
    }
    if (c == u'\r' && r < n && p[r] == u'\n') ++r;  // still two characters in the count
    if (w - lastBreak >= (continuing || w > kAsLines ? kParagraph : 0)) {
      p[w++] = u'\n';
      lastBreak = w;
    } else {
      p[w++] = QChar::LineSeparator;
    }
  }
  if (count != nullptr) *count = static_cast<int64_t>(n) - lows;
  out.truncate(w);
  BreakLongLines(out, line);
  return out;
}

QString PaneText(QString out, int64_t* count) {
  qsizetype line = 0;
  return PaneText(std::move(out), count, false, &line);
}

}  // namespace

WinSettings* WinSettings::Shared() {
  static QPointer<WinSettings> shared;
  if (shared.isNull()) shared = Make<WinSettings>();
  return shared.data();
}

WinSettings::WinSettings() : paneTimer_(new QTimer(this)) {
  // The shared instance lives for the run; closing it at quit must not delete it under a modal run.
  setAttribute(Qt::WA_DeleteOnClose, false);
  paneTimer_->setInterval(0);
  connect(paneTimer_, &QTimer::timeout, this, [this] { FillPane(); });
}

WinSettings::~WinSettings() = default;

void WinSettings::Layout() {
  setWindowTitle("Conversion Settings");
  SetContentSize(528, 454);
  SetContentLimits(528, 250, 32000, 32000);
  SetFrame(Frame::MovableModal, false, false, false);
  SetResizable(true);
  SetVisibleOnOpen(false);
}

void WinSettings::CreateControls() { _CreateControls0(); }

void WinSettings::_CreateControls0() {
  const Qt::Alignment right = Qt::AlignRight;
  StaticText1 = MakeLabel("History:", right);
  StaticText1->setObjectName("StaticText1");
  Place(StaticText1, -1, 398, 63, 20, LockBottom);

  pmHistory = MakePopup();
  pmHistory->setObjectName("pmHistory");
  Place(pmHistory, 67, 398, 453, 20, LockLeft | LockRight | LockBottom);
  connect(pmHistory, &QComboBox::currentIndexChanged, this, [this] { pmHistory_Change(); });

  StaticText2 = MakeLabel("Convert:", right);
  StaticText2->setObjectName("StaticText2");
  Place(StaticText2, -1, 368, 63, 20, LockBottom);

  StaticText3 = MakeLabel("To:", right);
  StaticText3->setObjectName("StaticText3");
  Place(StaticText3, 263, 368, 63, 20, LockBottom);

  pbOK = new XButton("OK");
  pbOK->setObjectName("pbOK");
  pbOK->setFont(SpecialWindow::DesignFont(12));
  Place(pbOK, 441, 425, 69, 20, LockRight | LockBottom);
  pbOK->setDefault(true);
  pbOK->setEnabled(false);
  connect(pbOK, &QPushButton::clicked, this, [this] { pbOK_Action(); });

  pbCancel = new XButton("Cancel");
  pbCancel->setObjectName("pbCancel");
  pbCancel->setFont(SpecialWindow::DesignFont(12));
  Place(pbCancel, 364, 425, 69, 20, LockRight | LockBottom);
  connect(pbCancel, &QPushButton::clicked, this, [this] { pbCancel_Action(); });
  SetCancelButton(pbCancel);

  efView = new BlarghField();
  efView->setObjectName("efView");
  Place(efView, 6, 19, 517, 285, LockAll);
  efView->setReadOnly(true);
  efView->setUndoRedoEnabled(false);
  efView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  efView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  efView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  efView->setFrameShape(QFrame::StyledPanel);
  efView->setAttribute(Qt::WA_MacShowFocusRect, false);
  efView->setTabChangesFocus(true);
  efView->setFont(SpecialWindow::DesignFont(12));
  {
    QPalette pal = efView->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    efView->setPalette(pal);
  }
  BlarghField* field = efView;
  // Select All takes the whole preview, also while a long one is still entering the pane.
  field->AddMenuHandler("editselectAll", [this, field] {
    FlushPane();
    return field->_editselectAll_Action();
  });
  connect(efView, &BlarghField::Open, this, [this] { efView_Open(); });

  cbTo = MakePopup();
  cbTo->setObjectName("cbTo");
  Place(cbTo, 330, 370, 190, 20, LockLeft | LockRight | LockBottom);
  connect(cbTo, &QComboBox::currentIndexChanged, this, [this] { cbTo_Change(); });

  cbFrom = MakePopup();
  cbFrom->setObjectName("cbFrom");
  Place(cbFrom, 67, 370, 190, 20, LockBottom);
  connect(cbFrom, &QComboBox::currentIndexChanged, this, [this] { cbFrom_Change(); });

  stPreviewExplain =
      MakeLabel("Preview of converted result. If it looks wrong, fix the settings or Cancel.", Qt::AlignLeft);
  stPreviewExplain->setObjectName("stPreviewExplain");
  Place(stPreviewExplain, 6, 2, 403, 16, LockLeft);

  pmPre = MakePopup();
  pmPre->setObjectName("pmPre");
  pmPre->addItem("<none>");
  Place(pmPre, 67, 342, 190, 20, LockBottom);
  OnControlOpen(pmPre, [this] { pmPre_Open(); });
  connect(pmPre, &QComboBox::currentIndexChanged, this, [this] { pmPre_Change(); });

  StaticText4 = MakeLabel("Preprocess:", right);
  StaticText4->setObjectName("StaticText4");
  Place(StaticText4, -1, 341, 63, 20, LockBottom);

  pmPost = MakePopup();
  pmPost->setObjectName("pmPost");
  pmPost->addItem("<none>");
  Place(pmPost, 331, 342, 190, 20, LockLeft | LockRight | LockBottom);
  OnControlOpen(pmPost, [this] { pmPost_Open(); });
  connect(pmPost, &QComboBox::currentIndexChanged, this, [this] { pmPost_Change(); });

  StaticText5 = MakeLabel("Postprocess:", right);
  StaticText5->setObjectName("StaticText5");
  Place(StaticText5, 263, 341, 63, 20, LockBottom);

  stStatus = MakeLabel(QString(), Qt::AlignLeft);
  stStatus->setObjectName("stStatus");
  Place(stStatus, 6, 427, 346, 20, LockLeft | LockBottom);

  StaticText6 = MakeLabel("Line Conversion:", right);
  StaticText6->setObjectName("StaticText6");
  Place(StaticText6, 238, 313, 88, 20, LockBottom);

  pmLines = MakePopup();
  pmLines->setObjectName("pmLines");
  pmLines->addItem("<none>");
  Place(pmLines, 331, 314, 190, 20, LockLeft | LockRight | LockBottom);
  OnControlOpen(pmLines, [this] { pmLines_Open(); });
  connect(pmLines, &QComboBox::currentIndexChanged, this, [this] { pmLines_Change(); });

  stLines = MakeLabel(QString(), Qt::AlignLeft);
  stLines->setObjectName("stLines");
  Place(stLines, 6, 313, 232, 20, LockBottom);

  laConvert = new UpDownArrows();
  laConvert->setObjectName("laConvert");
  Place(laConvert, 264, 367, 16, 24, LockBottom);
  connect(laConvert, &UpDownArrows::Up, this, [this] { laConvert_Up(); });
  connect(laConvert, &UpDownArrows::Down, this, [this] { laConvert_Down(); });

  stCharCount = MakeLabel(QString(), Qt::AlignRight);
  stCharCount->setObjectName("stCharCount");
  Place(stCharCount, 415, 2, 108, 16, LockNone);

  ckRoundTrip = new QCheckBox("Preview in UTF-8");
  ckRoundTrip->setObjectName("ckRoundTrip");
  ckRoundTrip->setFont(SpecialWindow::DesignFont(10));
  ckRoundTrip->setChecked(true);
  Place(ckRoundTrip, 528, 1, 131, 18, LockLeft | LockTop);
  connect(ckRoundTrip, &QCheckBox::clicked, this, [this] { ckRoundTrip_Action(); });
}

void WinSettings::Event_Open() {
  Init();
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { SaveHistoryAtQuit(); });
}

// ---- The dialog ----

std::shared_ptr<BetterConverter> WinSettings::GetConverter(BetterEncodingPtr enc, const String& preview, bool partial,
                                                           const String& fileName) {
  if (modalLoop_ != nullptr) return nullptr;  // already asking
  Init();
  const String bytes(preview.Bytes(), nullptr);
  WenlosHandyStuff::Assert(bytes, "GetConverter needs a Preview to work!!");
  IgnoreUpdateSel = true;
  InterfaceStuff::StrongIndex(pmHistory, pmHistory->count() - 1);
  pmHistory->setEnabled(pmHistory->count() > 0);
  if (enc) {
    InterfaceStuff::SetText(cbFrom, ToQString(enc->Name()));
    if (cbFrom->currentIndex() < 0) InterfaceStuff::StrongIndex(cbFrom, BetterEncodingStuff::IndexOf(enc));
    stStatus->setText(QStringLiteral("The text is: ") + ToQString(enc->Name()));
  } else {
    AnalyseUTF(bytes);
  }
  if (cbFrom->currentIndex() < 0) {
    pmPre->setCurrentIndex(0);
    const TextEncoding* def = BetterEncodingStuff::SystemDefault();
    int32_t i = BetterEncodingStuff::IndexOf(def);
    if (i < 0 && def != nullptr) i = BetterEncodingStuff::IndexOfBase(static_cast<int32_t>(def->base));
    InterfaceStuff::StrongIndex(cbFrom, i);
  }
  if (cbTo->currentIndex() < 0 || !Result->pTo) {
    pmPre->setCurrentIndex(0);
    InterfaceStuff::SetText(cbTo, "UTF-8");
  }
  MatchResultToPopups();
  IgnoreUpdateSel = false;
  SetPreview(bytes, partial);
  UpdateSelection();
  setWindowTitle(fileName.IsEmpty() ? QStringLiteral("Conversion Settings")
                                    : QStringLiteral("Conversion Settings - ") + ToQString(fileName));
  show();
  raise();
  activateWindow();
  if (isVisible()) {
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
  }
  return FinishOff();
}

void WinSettings::Init() {
  Result = std::make_shared<BetterConverter>();
  if (!RemoveLowBytes) {
    BuildEncodings();
    BuildUI();
    InitHistory();
    RemoveLowBytes = ConversionPreview::MakeRemoveLowBytes();
  }
}

std::shared_ptr<BetterConverter> WinSettings::FinishOff() {
  StopFillingPane();
  AddToHistory();
  Preview = String();
  data.reset();
  // The hidden window keeps no copy of the caller's text (a clipboard's may be long, or private).
  efView->clear();
  std::shared_ptr<BetterConverter> r = std::move(Result);
  Result = nullptr;
  return r;
}

void WinSettings::MatchResultToPopups() {
  if (!Result) return;
  if (cbFrom->currentIndex() >= 0) Result->pFrom = BetterEncodingStuff::Item(cbFrom->currentIndex());
  if (cbTo->currentIndex() >= 0) Result->pTo = BetterEncodingStuff::Item(cbTo->currentIndex());
  if (pmPre->currentIndex() >= 0) Result->PreProcessType = pmPre->currentIndex();
  if (pmPost->currentIndex() >= 0) Result->PostProcessType = pmPost->currentIndex();
  if (pmLines->currentIndex() >= 0) Result->LineProcessType = pmLines->currentIndex();
}

void WinSettings::EndModal() {
  endingModal_ = true;
  hide();
  endingModal_ = false;
  if (modalLoop_ != nullptr) modalLoop_->exit(0);
}

void WinSettings::hideEvent(QHideEvent* event) {
  SpecialWindow::hideEvent(event);
  if (event->spontaneous() || modalLoop_ == nullptr) return;
  // Hidden by anything but OK or Cancel: the run ends as after Cancel, never as after OK.
  if (!endingModal_) Result = nullptr;
  modalLoop_->exit(0);
}

bool WinSettings::Event_CancelClose(bool appQuitting) {
  // The window manager's close and a quit during the modal run both act as Cancel.
  if (isVisible()) pbCancel_Action();
  if (!appQuitting) return true;  // stays, hidden, for the next use
  SaveHistoryAtQuit();
  return false;
}

// ---- Control handlers ----

void WinSettings::pmHistory_Change() {
  const int row = pmHistory->currentIndex();
  if (row < 0 || static_cast<size_t>(row) >= history_.Rows().size() || !Result) return;
  Result->SetName(String(history_.Rows()[static_cast<size_t>(row)], Encodings::UTF8()));
  pmHistory->setCurrentIndex(-1);
  PMTrySelectEncoding(cbTo, Result->pTo);
  PMTrySelectEncoding(cbFrom, Result->pFrom);
  const int32_t pre = Result->PreProcessType;
  const int32_t post = Result->PostProcessType;
  const int32_t lines = Result->LineProcessType;
  pmPre->setCurrentIndex(pre);
  pmPost->setCurrentIndex(post);
  pmLines->setCurrentIndex(lines);
}

void WinSettings::pbOK_Action() { EndModal(); }

void WinSettings::pbCancel_Action() {
  Result = nullptr;
  EndModal();
}

void WinSettings::efView_Open() {}

void WinSettings::cbTo_Change() {
  const int row = cbTo->currentIndex();
  if (row < 0 || !Result) return;
  Result->pTo = BetterEncodingStuff::Item(row);
  UpdateSelection();
}

void WinSettings::cbFrom_Change() {
  const int row = cbFrom->currentIndex();
  if (row < 0 || !Result) return;
  Result->pFrom = BetterEncodingStuff::Item(row);
  UpdateSelection();
}

void WinSettings::AddProcessRows(QComboBox* pm, String (*name)(int32_t)) {
  const QSignalBlocker quiet(pm);
  for (int32_t kind = 1; kind <= 3; ++kind) pm->addItem(ToQString(name(kind)));
  pm->setCurrentIndex(0);
}

void WinSettings::pmPre_Open() { AddProcessRows(pmPre, &BetterConverter::PreProcessName); }
void WinSettings::pmPost_Open() { AddProcessRows(pmPost, &BetterConverter::PostProcessName); }
void WinSettings::pmLines_Open() { AddProcessRows(pmLines, &BetterConverter::LineProcessName); }

// A processing pop-up that changes to no row (a kind it does not offer) leaves Result as it is.
void WinSettings::pmPre_Change() {
  if (pmPre->currentIndex() < 0 || !Result) return;
  Result->PreProcessType = pmPre->currentIndex();
  UpdateSelection();
}

void WinSettings::pmPost_Change() {
  if (pmPost->currentIndex() < 0 || !Result) return;
  Result->PostProcessType = pmPost->currentIndex();
  UpdateSelection();
}

void WinSettings::pmLines_Change() {
  if (pmLines->currentIndex() < 0 || !Result) return;
  Result->LineProcessType = pmLines->currentIndex();
  UpdateSelection();
}

void WinSettings::laConvert_Up() {
  int32_t i = cbFrom->currentIndex() - 1;
  while (i >= 0 && BetterEncodingStuff::Item(i) == nullptr) --i;
  if (i >= 0) cbFrom->setCurrentIndex(i);
}

void WinSettings::laConvert_Down() {
  const int32_t last = BetterEncodingStuff::Count();
  int32_t i = cbFrom->currentIndex() + 1;
  while (i <= last && BetterEncodingStuff::Item(i) == nullptr) ++i;
  if (i <= last) cbFrom->setCurrentIndex(i);
}

void WinSettings::ckRoundTrip_Action() { UpdateSelection(); }

void WinSettings::PMTrySelectEncoding(QComboBox* pm, const BetterEncodingPtr& enc) {
  const int32_t i = BetterEncodingStuff::IndexOf(enc);
  // An entry without a row here (the automatic entry as a target) leaves the pop-up as it is.
  if (i >= 0 && i < pm->count()) pm->setCurrentIndex(i);
}

// ---- Offered encodings ----

void WinSettings::BuildEncodings() {
  if (BetterEncodingStuff::Count() >= 0) return;
  BetterEncodingStuff::AddBuiltIn();
  BuildCustomEncodings();
  BetterEncodingStuff::AddSep();
  BetterEncodingStuff::AddAutomatic();
}

void WinSettings::BuildCustomEncodings() {
  const FolderItem folder = SpecialFolder::ApplicationFolder().Child("Encodings");
  std::string why;
  const std::optional<std::vector<ConversionPreview::CustomEncodingFile>> files =
      ConversionPreview::CustomEncodingFiles(folder, &why);
  // A folder that cannot be listed is said so, as an unreadable script is, not taken for one without scripts.
  if (!files) {
    WenlosHandyStuff::BeepBox(Quibbet("Can't read file: " + folder.Path() + std::string(EndOfLine) + why));
    return;
  }
  for (const ConversionPreview::CustomEncodingFile& f : *files) {
    std::optional<String> script = WenlosHandyStuff::Data(f.file, -1);
    // An item that cannot be read (a folder, a file without read permission) is said so, not offered as
    // an encoding of an empty script that would pass text through unmapped.
    if (!script) {
      WenlosHandyStuff::BeepBox(Quibbet("Can't read file: " + f.file.Path()));
      continue;
    }
    BuildOneCustomEncoding(*script, String(f.name, Encodings::UTF8()));
  }
}

void WinSettings::BuildOneCustomEncoding(const String& script, const String& name) {
  auto t = std::make_shared<TextEncodeByScript>(Quibbet(script.Bytes(), 0, false), name);
  if (!t->Valid()) return;
  if (!CustomEncSep) {
    BetterEncodingStuff::AddSep();
    CustomEncSep = true;
  }
  BetterEncodingStuff::Add(std::make_shared<BetterEncoding>(t));
}

void WinSettings::BuildUI() {
  const QSignalBlocker quietFrom(cbFrom);
  const QSignalBlocker quietTo(cbTo);
  cbFrom->clear();
  cbTo->clear();
  for (const BetterEncodingPtr& e : BetterEncodingStuff::encs()) {
    if (e == nullptr) {
      cbFrom->insertSeparator(cbFrom->count());
      cbTo->insertSeparator(cbTo->count());
    } else {
      const QString name = ToQString(e->Name());
      cbFrom->addItem(name);
      if (!e->IsAutomatic()) cbTo->addItem(name);
    }
  }
  while (cbTo->count() > 0 && IsSeparatorRow(cbTo, cbTo->count() - 1)) cbTo->removeItem(cbTo->count() - 1);
  cbFrom->setCurrentIndex(-1);
  cbTo->setCurrentIndex(-1);
}

// ---- History ----

FolderItem WinSettings::HistoryFile() const { return SpecialFolder::Preferences().Child("Tallowby.his"); }

void WinSettings::InitHistory() {
  std::string whyNot;
  historyRead_ = history_.LoadFile(HistoryFile(), &whyNot);
  // Rows that fit in memory may still not fit in the pop-up.
  if (historyRead_ && BetterConverter::RanOutOfMemory([&] { ShowHistory(); })) {
    history_ = ConversionHistory();
    historyRead_ = false;
    whyNot = kNoMemoryToRead;
  }
  if (!historyRead_) {
    ShowHistory();
    const std::string eol(EndOfLine);
    WenlosHandyStuff::BeepBox(Quibbet("The conversion history could not be read: " +
                                      WenlosHandyStuff::UnixPath(HistoryFile(), 0) + eol + whyNot + eol +
                                      "The file is left as it is, without the conversions of this run."));
  }
  pmHistory->setCurrentIndex(pmHistory->count() - 1);
}

void WinSettings::AddToHistory() {
  if (!Result) return;
  history_.Add(Result->Name().View());
  ShowHistory();
}

void WinSettings::ShowHistory() {
  const QSignalBlocker quiet(pmHistory);
  pmHistory->clear();
  // All rows at once: a long history file is not inserted into the pop-up one row at a time.
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(history_.Rows().size()));
  for (const std::string& row : history_.Rows()) rows.append(ToQString(std::string_view(row)));
  pmHistory->addItems(rows);
  pmHistory->setCurrentIndex(-1);
}

void WinSettings::SaveHistory() {
  if (!historyRead_) return;
  std::string whyNot;
  if (!WenlosHandyStuff::Data(HistoryFile(), "text/plain", String(history_.FileText(), Encodings::UTF8()), &whyNot)) {
    WenlosHandyStuff::BeepBox(Quibbet("The conversion history could not be saved: " + whyNot));
  }
}

void WinSettings::SaveHistoryAtQuit() {
  if (savedAtQuit_) return;
  savedAtQuit_ = true;
  SaveHistory();
}

// ---- Preview ----

void WinSettings::SetPreview(const String& s, bool partial) {
  StopFillingPane();
  Preview = s;
  linesKind_.reset();
  data = std::make_unique<BetterConvResult>();
  PreviewWasPartial = partial;
}

void WinSettings::UpdateSelection() {
  if (!data || IgnoreUpdateSel || !Result) return;
  StopFillingPane();
  pbOK->setEnabled(Result->CanConvert());
  int64_t count = 0;
  if (!pbOK->isEnabled()) {
    ShowInPane(Preview, nullptr);
    return;
  }
  AnalyseLines(Preview);
  stCharCount->clear();
  ConversionPreview::KnownUTF8 known;
  bool made = false;
  // A preview too large for memory, to convert or to show, fails as a conversion does.
  if (BetterConverter::RanOutOfMemory([&] {
        made = ConversionPreview::Make(*Result, Preview, PreviewWasPartial, ckRoundTrip->isChecked(),
                                       *RemoveLowBytes, *data, &known);
        if (made) ShowInPane(data->Data, &count, known);
      })) {
    StopFillingPane();
    data->SetErr(String::FromUTF8(BetterConverter::kNoMemory));
    made = false;
  }
  if (!made) {
    ShowPreviewError();
    return;
  }
  stCharCount->setText(QStringLiteral(": ") + QString::number(count) + QStringLiteral(" chars"));
}

void WinSettings::ShowPreviewError() {
  stLines->clear();
  stCharCount->clear();
  efView->setPlainText(QStringLiteral("<") + ToQString(data->ErrMsg) + QStringLiteral(">") + ToQString(EndOfLine) +
                       QStringLiteral("<Error in conversion>"));
  pbOK->setEnabled(false);
  CurrentReporter().Beep();
}

void WinSettings::ShowInPane(String& text, int64_t* count, const ConversionPreview::KnownUTF8& known) {
  StopFillingPane();
  if (text.LenB() <= kFirstPiece) {
    efView->setPlainText(PaneText(ToQString(text), count));
    return;
  }
  // A long text: the pane takes its first lines now and the rest piece by piece from the event loop, so the
  // preview shows at once whatever the text's length and encoding. The pieces are cut from the text's UTF-8
  // form; where that is not valid, from what Qt reads in it, so the pane shows what it would show at once.
  paneFilling_ = true;
  paneLine_ = 0;
  paneDone_ = 0;
  int64_t characters = 0;
  // Valid UTF-16 or UTF-32 is read into UTF-8 as the pane takes it in, its characters counted in its units.
  paneReading_ = !known.valid && paneReader_.Start(text, known.lowSurrogates, &characters);
  if (paneReading_) {
    if (count != nullptr) *count = characters;
    const size_t end = PieceEnd(kOpeningPiece);
    efView->setPlainText(PaneText(ToQString(paneText_.substr(0, end)), nullptr, false, &paneLine_));
    paneDone_ = end;
    paneTimer_->start();
    return;
  }
  bool valid = false;
  std::string_view utf8 = ConversionPreview::UTF8Form(text, paneBytes_, &valid);
  if (!valid && !known.valid && !ConversionPreview::IsValidUTF8(utf8)) {
    const QByteArray read = ToQString(utf8).toUtf8();
    paneBytes_.assign(read.constData(), static_cast<size_t>(read.size()));
    utf8 = paneBytes_;
  }
  if (count != nullptr) *count = known.valid ? known.characters : ConversionPreview::CountUTF8Characters(utf8);
  paneText_ = utf8;
  paneDone_ = PieceEnd(kOpeningPiece);
  efView->setPlainText(PaneText(ToQString(utf8.substr(0, paneDone_)), nullptr, false, &paneLine_));
  paneTimer_->start();
}

void WinSettings::FillPane() {
  if (!paneFilling_) {
    paneTimer_->stop();
    return;
  }
  // The rest of a long preview that no longer fits in memory fails the preview as its conversion would.
  if (BetterConverter::RanOutOfMemory([&] {
        const size_t end = PieceEnd(kPiece);
        QTextCursor at(efView->document());
        at.movePosition(QTextCursor::End);
        at.insertText(PaneText(ToQString(paneText_.substr(paneDone_, end - paneDone_)), nullptr, true, &paneLine_));
        paneDone_ = end;
      })) {
    StopFillingPane();
    if (data) {
      data->SetErr(String::FromUTF8(BetterConverter::kNoMemory));
      ShowPreviewError();
    }
    return;
  }
  if (paneDone_ >= paneText_.size() && (!paneReading_ || paneReader_.Complete())) StopFillingPane();
}

size_t WinSettings::PieceEnd(size_t want) {
  // With more than the piece read, where it ends is where it would end in the whole text.
  if (paneReading_) paneText_ = paneReader_.Upto(paneDone_ + want + 1);
  return ConversionPreview::ChunkEnd(paneText_, paneDone_, want);
}

void WinSettings::StopFillingPane() {
  paneFilling_ = false;
  paneText_ = {};
  paneBytes_ = std::string();
  paneReader_ = ConversionPreview::PiecewiseUTF8();
  paneReading_ = false;
  paneDone_ = 0;
  if (paneTimer_ != nullptr) paneTimer_->stop();
}

bool WinSettings::PaneComplete() const { return !paneFilling_; }

void WinSettings::FlushPane() {
  while (paneFilling_) FillPane();
}

void WinSettings::AnalyseUTF(const String& s) {
  UTFGuesser guesser(Quibbet(s.Bytes(), 0, false), true, false);
  stStatus->setText(ToQString(guesser.Guess()));
  if (guesser.e.UTF() != 0) {
    cbFrom->setCurrentIndex(BetterEncodingStuff::IndexOf(guesser.Encoding()));
  } else {
    stStatus->clear();
  }
}

void WinSettings::AnalyseLines(const String& s) {
  if (!LineDetector) LineDetector = std::make_unique<LineTypeDetector>();
  // Every recomputation of one use analyses the same preview: the first one's answer stands.
  if (!linesKind_) linesKind_ = LineDetector->Detect(Quibbet(s.Bytes(), 0, false));
  const std::optional<std::string> text = ConversionPreview::LinesText(*linesKind_);
  if (text) stLines->setText(ToQString(std::string_view(*text)));
  else WenlosHandyStuff::Assert(false, "Should never come here!");
}
