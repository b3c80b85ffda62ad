#pragma once

#include "station/options_form.h"

#include <QString>

#include <cstdint>
#include <span>

namespace vantelo {

struct Settings;

/// A text box of the options dialog and the setting it shows; `trimmed` takes it over without
/// the blanks at its ends, as the settings file reads it.
struct TextField {
  QString OptionsForm::*control;
  QString Settings::*setting;
  bool trimmed;
};

/// A check box and the setting it shows.
struct SwitchField {
  bool OptionsForm::*control;
  bool Settings::*setting;
};

/// A number box and the setting it shows; a stored value beyond its range shows at its end.
struct NumberField {
  int OptionsForm::*control;
  int32_t Settings::*setting;
  SliderRange range;
};

/// The controls of a group that each show one setting as it is and take it over on Apply.
struct FieldGroup {
  std::span<const TextField> texts;
  std::span<const SwitchField> switches;
  std::span<const NumberField> numbers = {};
};

/// Opening: the group's controls show their settings.
void FillFields(const FieldGroup& group, const Settings& settings, OptionsForm& form);

/// Apply: the group's controls become their settings.
void TakeOverFields(const FieldGroup& group, const OptionsForm& form, Settings& settings);

} // namespace vantelo
