#include "tray/tray_about_box.h"

#include "tray/about_box.h"
#include "tray/version_texts.h"

namespace vantelo {

TrayAboutBox::TrayAboutBox(QWidget* parent) : QDialog(parent) {
  using Emphasis = AboutBoxTexts::Emphasis;
  BuildAboutBox(*this,
                {.windowName = "AboutForm",
                 .windowTitle = QStringLiteral(" About Vantelo"),
                 .iconName = "imgIcon",
                 .lines = {{"lblProduct", QStringLiteral("Palomir/Vantelo \u2122"), Emphasis::Bold},
                           {"lblCompany", QStringLiteral("Halvern Corporation")},
                           {"lblVersion", VersionText(CurrentStationVersion())}},
                 .okName = "OKButton",
                 .okToolTip = QStringLiteral("About Close button")});
}

} // namespace vantelo
