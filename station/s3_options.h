#pragma once

namespace vantelo {

struct OptionsForm;
struct Settings;

/// Opening: the S3 tab's controls show the [S3] settings, the secret key too (its box masks it).
void FillS3Options(const Settings& settings, OptionsForm& form);

/// Apply: the S3 tab's controls become the [S3] settings; the publisher takes them up when the
/// options dialog closes.
void TakeOverS3Options(const OptionsForm& form, Settings& settings);

} // namespace vantelo
