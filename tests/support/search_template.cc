#include "tests/support/search_template.h"

#include <stddef.h>

namespace memvol {
namespace {

const size_t kNameWidth = 8;
const size_t kExtensionWidth = 3;

// One field of the template: its bytes ('?' matches any byte) padded with
// blanks to the field's width, and whether "*" filled it.
struct Field {
  std::string bytes;
  bool starred;
};

// Builds the field of `width` from pattern[at] up to the end or, for the
// name field, the first dot; leaves `at` on the byte that ended the field.
Field ParseField(const std::string& pattern, size_t& at, size_t width, bool stopAtDot,
                 const bool leadBytes[256]) {
  Field field{"", false};
  while (at < pattern.size()) {
    unsigned char c = static_cast<unsigned char>(pattern[at]);
    if (stopAtDot && c == '.') break;
    if (leadBytes[c] && at + 1 < pattern.size()) {
      // A double-byte character goes in whole or not at all.
      if (!field.starred && field.bytes.size() + 2 <= width) field.bytes += pattern.substr(at, 2);
      at += 2;
      continue;
    }
    ++at;
    if (field.starred || field.bytes.size() >= width) continue;
    if (c == '*') {
      field.bytes.append(width - field.bytes.size(), '?');
      field.starred = true;
    } else {
      field.bytes += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  field.bytes.append(width - field.bytes.size(), ' ');
  return field;
}

// Returns true when the entry's field `part` matches the template field.
bool FieldMatches(const Field& field, const std::string& part) {
  if (part.size() > field.bytes.size() && !field.starred) return false;
  for (size_t i = 0; i < field.bytes.size(); ++i) {
    char wanted = field.bytes[i];
    char have = i < part.size() ? part[i] : ' ';
    if (wanted != '?' && wanted != have) return false;
  }
  return true;
}

// Returns the offset of the first dot of `name` that is not a second byte,
// or npos.
size_t FirstDot(const std::string& name, const bool leadBytes[256]) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (leadBytes[static_cast<unsigned char>(name[i])]) {
      ++i;
    } else if (name[i] == '.') {
      return i;
    }
  }
  return std::string::npos;
}

}  // namespace

bool TemplateMatches(const std::string& pattern, const std::string& name,
                     const bool leadBytes[256]) {
  size_t at = 0;
  Field nameField = ParseField(pattern, at, kNameWidth, true, leadBytes);
  Field extensionField{std::string(kExtensionWidth, ' '), false};
  if (at < pattern.size()) {
    ++at;  // the dot
    extensionField = ParseField(pattern, at, kExtensionWidth, false, leadBytes);
  }
  // "." and ".." are all name; any other entry splits at its first dot.
  size_t dot = name == "." || name == ".." ? std::string::npos : FirstDot(name, leadBytes);
  std::string namePart = name.substr(0, dot);
  std::string extensionPart = dot == std::string::npos ? "" : name.substr(dot + 1);
  return FieldMatches(nameField, namePart) && FieldMatches(extensionField, extensionPart);
}

}  // namespace memvol
