#pragma once
// A large valid RGB profile for transfer tests and benchmarks: a copy of a real profile with one more
// tag, a private tag of type 'data' holding the padding, the tag table, offsets and size made anew.
// Free of wx.

#include <cstddef>
#include <string>

// `profile`: the bytes of a valid profile; the result is `bytes` long (rounded up to 4), or empty when
// `profile` is no well-formed profile or is larger already.
std::string PaddedProfile(const std::string& profile, size_t bytes);

// Writes PaddedProfile of the file at `source` to `target`; false when either fails.
bool WritePaddedProfile(const std::string& source, const std::string& target, size_t bytes);
