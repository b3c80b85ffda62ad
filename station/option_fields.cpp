/*
 * Copies groups of plain settings to the options form and back, driven by tables of member
 * pointers, so a new control needs a table entry and no code. Numbers are limited to their range
 * in both directions.
 */
#include "station/option_fields.h"

#include "settings/settings.h"
#include "settings/value_conversion.h"

#include <algorithm>

namespace vantelo {

void FillFields(const FieldGroup& group, const Settings& settings, OptionsForm& form) {
  for (const TextField& field : group.texts) {
    form.*field.control = settings.*field.setting;
  }
  for (const SwitchField& field : group.switches) {
    form.*field.control = settings.*field.setting;
  }
  for (const NumberField& field : group.numbers) {
    // With a range of 0 to 100 a stored 250 shows as 100, and taking over the untouched box then
    // stores 100.
    form.*field.control =
        std::clamp<int>(settings.*field.setting, field.range.minimum, field.range.maximum);
  }
}

void TakeOverFields(const FieldGroup& group, const OptionsForm& form, Settings& settings) {
  for (const TextField& field : group.texts) {
    // Untrimmed fields keep their outer blanks, which may be part of the value.
    settings.*field.setting = field.trimmed ? TrimBlanks(form.*field.control) : form.*field.control;
  }
  for (const SwitchField& field : group.switches) {
    settings.*field.setting = form.*field.control;
  }
  for (const NumberField& field : group.numbers) {
    settings.*field.setting =
        std::clamp<int>(form.*field.control, field.range.minimum, field.range.maximum);
  }
}

} // namespace vantelo
