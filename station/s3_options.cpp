/*
 * Copies the S3 options between the dialog's form and the settings, driven by tables that pair a
 * form member with its settings member. Opening and applying both run over the same kS3Fields, so
 * a field added to a table works in both directions, and one left out would be neither shown nor
 * taken over.
 */
#include "station/s3_options.h"

#include "settings/settings.h"
#include "station/option_fields.h"

namespace vantelo {

namespace {

// Trimmed as the settings file reads them; the secret and the keys stay as typed, since blanks
// may belong to them.
constexpr TextField kS3Texts[] = {
    {&OptionsForm::s3Endpoint, &Settings::S3Endpoint, true},
    {&OptionsForm::s3Region, &Settings::S3Region, true},
    {&OptionsForm::s3Bucket, &Settings::S3Bucket, true},
    {&OptionsForm::s3AccessKey, &Settings::S3AccessKey, true},
    {&OptionsForm::s3SecretKey, &Settings::S3SecretKey, false},
    {&OptionsForm::s3LatestKey, &Settings::S3LatestKey, false},
    {&OptionsForm::s3ArchiveKey, &Settings::S3ArchiveKey, false},
    {&OptionsForm::s3CAFile, &Settings::S3CAFile, true},
    {&OptionsForm::s3StationName, &Settings::S3StationName, true},
};
constexpr SwitchField kS3Switches[] = {
    {&OptionsForm::s3Enabled, &Settings::S3Enabled},
    {&OptionsForm::s3AllowPlainHttp, &Settings::S3AllowPlainHttp},
    {&OptionsForm::s3PublicRead, &Settings::S3PublicRead},
};
// Binds the text and switch tables into the one group that both functions pass on.
constexpr FieldGroup kS3Fields{kS3Texts, kS3Switches};

} // namespace

void FillS3Options(const Settings& settings, OptionsForm& form) {
  FillFields(kS3Fields, settings, form);
}

void TakeOverS3Options(const OptionsForm& form, Settings& settings) {
  TakeOverFields(kS3Fields, form, settings);
}

} // namespace vantelo
