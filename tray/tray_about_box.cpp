/*
 * Fills the tray's about box by handing a table of texts and object names to BuildAboutBox, which
 * works on the dialog itself. The version line is computed from CurrentStationVersion() each time
 * a box is constructed.
 */
#include "tray/tray_about_box.h"

#include "tray/about_box.h"
#include "tray/version_texts.h"

namespace vantelo {

TrayAboutBox::TrayAboutBox(QWidget* parent) : QDialog(parent) {
  using Emphasis = AboutBoxTexts::Emphasis;
  BuildAboutBox(*this,
                {.windowName = "AboutForm",
                 .windowTitle = tr(" About Vantelo"),
                 .iconName = "imgIcon",
                 .lines = {{"lblProduct", QStringLiteral("Palomir/Vantelo \u2122"), Emphasis::Bold},
                           {"lblCompany", QStringLiteral("Halvern Corporation")},
                           {"lblVersion", VersionText(CurrentStationVersion())}},
                 .okName = "OKButton",
                 .okToolTip = tr("About Close button")});
}

} // namespace vantelo
