// The exit statuses of tarvido-cli, the same in every mode.
#pragma once

// Every entry got a letter; with --check, every identifier is valid.
inline constexpr int AllAccepted = 0;
// At least one entry got a message; with --check, at least one identifier is invalid.
inline constexpr int SomeRejected = 1;
// The command line itself is wrong.
inline constexpr int UsageError = 2;
// A read, write or character-set conversion failed.
inline constexpr int IoError = 3;
