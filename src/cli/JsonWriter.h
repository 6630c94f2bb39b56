#pragma once
// A small streaming JSON writer for the command's listings: objects, arrays, strings, numbers and
// booleans, written as they come so that a large tree never has to be held.

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

class JsonWriter {
 public:
  explicit JsonWriter(std::FILE* out) : m_out(out) {}
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next value inside an object.
  void Key(const std::string& name);
  void String(const std::string& utf8);
  void Number(long long value);
  void Number(double value);
  void Bool(bool value);
  void Null();
  // Ends the document with a line feed.
  void Finish();

  // A JSON string, valid UTF-8 whatever the bytes given (each byte that is no UTF-8 becomes U+FFFD),
  // with C0 and C1 controls and DEL escaped.
  static std::string Quote(const std::string& utf8);

 private:
  void BeforeValue();
  std::FILE* m_out;
  // Per open container: whether a value has been written in it.
  std::vector<bool> m_hasValue;
  bool m_afterKey = false;
};

}  // namespace cli
