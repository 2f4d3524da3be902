// The in-memory volume's search pattern match, done the way DOS does it:
// the pattern becomes an 8.3 template of fixed fields and each entry is
// compared with it field by field, so the time is linear in the lengths.
#ifndef ZORV_TESTS_SUPPORT_SEARCH_TEMPLATE_H_
#define ZORV_TESTS_SUPPORT_SEARCH_TEMPLATE_H_

#include <string>

namespace memvol {

// Returns true when the directory entry `name` matches `pattern`, the last
// component of a search spec. `leadBytes[b]` is true for each double-byte
// lead byte b. Like DOS: ASCII letters of the pattern are raised and the
// entry's bytes compared as they are; the name field holds 8 bytes and the
// extension 3, a longer pattern field is cut; "*" fills the rest of its
// field with "?" and whatever follows it in that field is ignored; "?"
// also matches the blank that pads a short field, so "A?" matches "A";
// no dot means a blank extension, so "*" matches only names without one.
// An entry field longer than its template field (names this volume allows
// beyond 8.3) matches only a field that "*" filled.
bool TemplateMatches(const std::string& pattern, const std::string& name,
                     const bool leadBytes[256]);

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_SEARCH_TEMPLATE_H_
