#pragma once

#include <QByteArray>
#include <cstdio>

namespace vantelo {

struct CommandLine;

/// `--set-web-password NAME`: reads a password (twice from a terminal, with echo off; one line
/// from standard input otherwise), hashes it and writes NAME's entry into [Web] Users of the
/// settings file, replacing an older one. The password never reaches the arguments, the file
/// or the screen. @return the exit status: 0 set, 1 not written, 2 a refused name or password.
int SetWebPassword(const CommandLine& command, std::FILE* input = stdin);

/// The password a user types: on a terminal asked twice without echo (empty when the two
/// differ), else the first line of `input` without its line end.
QByteArray ReadNewPassword(std::FILE* input);

} // namespace vantelo
