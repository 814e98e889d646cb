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
  app.Event_Open();
  app.OpenDocuments(documents);
  return app.exec();
}
