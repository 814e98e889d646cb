#include "app/App.h"
#include "helpers/FileTypes.h"

#include <vector>

int main(int argc, char** argv) {
  FileTypes::Init();
  App app(argc, argv);
  // Documents opened with the program are its arguments (Qt has taken its own options out of argv), as
  // bytes, made absolute at once against the folder the program started in.
  std::vector<FolderItem> documents;
  for (int i = 1; i < argc; ++i) documents.emplace_back(argv[i]);
  // Start-up can end the program before its event loop runs (after an exception, see Event_Open); the
  // application object still goes down in order, saving the preferences store it opened.
  if (!app.Event_Open()) return 1;
  app.OpenDocuments(documents);
  return app.exec();
}
