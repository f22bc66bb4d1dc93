/*
 * Checks that the argument list handed to Qt is cut down to the program's name, with a fallback
 * name when the command line is empty.
 */
#include "gui/qt/common/qt_arguments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

TEST(QtArgumentsTest, QtGetsTheProgramsNameAlone) {
  struct Case {
    const char* what;
    std::vector<std::string> command_line;
    const char* name;
  };
  const Case cases[] = {
      {"Qt's own options",
       {"/usr/bin/ostrel", "-platform", "vnc", "-style", "x", "-stylesheet", "a.qss"},
       "/usr/bin/ostrel"},
      {"the name alone", {"ostrel"}, "ostrel"},
      {"nothing at all", {}, "Ostrel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pointers in argv refer into these strings, so the copy must stay alive and unresized
    // while the arguments are used.
    std::vector<std::string> storage = c.command_line;
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    QtArguments arguments(static_cast<int>(storage.size()), argv.data(), "Ostrel");
    ASSERT_EQ(arguments.Count(), 1);
    EXPECT_EQ(std::string(arguments.Values()[0]), c.name);
    // The list keeps argv's form: a null pointer follows the last argument.
    EXPECT_EQ(arguments.Values()[1], nullptr);
  }
}

}  // namespace
}  // namespace ostrel
