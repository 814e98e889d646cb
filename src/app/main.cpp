#include "app/App.h"
#include "helpers/FileTypes.h"

int main(int argc, char** argv) {
  FileTypes::Init();
  App app(argc, argv);
  app.Event_Open();
  return app.exec();
}
