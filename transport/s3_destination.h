#pragma once

#include "interfaces/picture_publisher.h"

#include <QString>

#include <string>

namespace vantelo {

/// What makes `destination` unusable, in a sentence; empty when it can be published to.
QString s3DestinationProblem(const S3Destination& destination);

/// Whether `key` can be sent as it stands: not empty, not starting with "/", without a "." or
/// ".." segment (libcurl and stores resolve those, which would put the object elsewhere, even in
/// another bucket) and without control characters.
bool s3KeyIsSendable(const QString& key);

/// The URL of `key` in the destination's bucket, path-style and encoded as it is signed.
std::string s3ObjectUrl(const S3Destination& destination, const QString& key);

} // namespace vantelo
