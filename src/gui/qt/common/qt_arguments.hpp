#pragma once

#include <string>

namespace ostrel {

// The command line handed to QApplication: the program's name alone.
// Neither program takes arguments, and Qt's own (-platform, -style,
// -stylesheet, ...) would let whoever starts it load other plugins or
// styles. Must outlive the QApplication that is given it.
class QtArguments {
 public:
  // `argv` as main received it; without a name of its own, `fallback`.
  QtArguments(int argc, char** argv, const char* fallback)
      : name_(argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : fallback) {
    values_[0] = name_.data();
  }
  QtArguments(const QtArguments&) = delete;
  QtArguments& operator=(const QtArguments&) = delete;

  int& Count() { return count_; }
  char** Values() { return values_; }

 private:
  std::string name_;
  char* values_[2] = {nullptr, nullptr};
  int count_ = 1;
};

}  // namespace ostrel
