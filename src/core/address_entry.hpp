#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// The four columns of the list, and the list's sort keys (0 to 3).
enum class Column : std::int16_t { Name = 0, URL = 1, Category = 2, Comment = 3 };
inline constexpr int kColumnCount = 4;

// One row of the address book.
struct AddressEntry {
  std::u16string Name;
  std::u16string URL;
  std::u16string Category;
  std::u16string Comment;

  const std::u16string& Field(Column column) const;
  std::u16string& Field(Column column);

  friend bool operator==(const AddressEntry&, const AddressEntry&) = default;
};

inline const std::u16string& AddressEntry::Field(Column column) const {
  switch (column) {
    case Column::Name: return Name;
    case Column::URL: return URL;
    case Column::Category: return Category;
    case Column::Comment: break;
  }
  return Comment;
}

inline std::u16string& AddressEntry::Field(Column column) {
  return const_cast<std::u16string&>(static_cast<const AddressEntry&>(*this).Field(column));
}

// The four texts of an entry, seen where they are (in a line being read, in
// a row): what a row is made of without copying them first.
using AddressTexts = std::array<std::u16string_view, kColumnCount>;

inline AddressTexts TextsOf(const AddressEntry& entry) {
  return {entry.Name, entry.URL, entry.Category, entry.Comment};
}

}  // namespace ostrel
