#include "tray/main_about_box.h"

#include "tray/about_box.h"
#include "tray/version_texts.h"

namespace vantelo {

MainAboutBox::MainAboutBox(QWidget* parent) : QDialog(parent) {
  using Emphasis = AboutBoxTexts::Emphasis;
  BuildAboutBox(
      *this,
      {.windowName = "frmAbout",
       .windowTitle = tr("About Vantelo"),
       .iconName = "picIcon",
       .lines = {{"lblTitle", QStringLiteral("Palomir/Vantelo"), Emphasis::Heading},
                 {"lblVersion", VersionText(CurrentStationVersion())},
                 {"lblDescription",
                  tr("An unattended camera station: it takes a picture at a fixed interval, "
                     "writes it as a JPEG file, uploads it by FTP and serves it over HTTP.")},
                 {"lblDisclaimer",
                  tr("This program is provided as is, without warranty of any kind. You use it "
                     "at your own risk.")}},
       .okName = "cmdOK",
       .wrapLines = true,
       .minimumWidth = 360});
}

} // namespace vantelo
