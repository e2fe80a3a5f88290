// A small harness for the native COM client tests (GoogleTest is not
// available for MinGW here). Tests register themselves in a group; main runs
// the groups named on the command line and prints "N passed, M failed".
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace check {

// Holds no state: constructing one adds the test to the list, which is why TEST makes it a static
// object, built before main.
struct Registrar {
  Registrar(const char* group, const char* name, void (*run)());
};

// Records the failure and returns, so the rest of the test still runs with the bad value.
void Fail(const char* file, int line, const std::string& what);

std::string Show(const std::string& s);
std::string Show(const std::wstring& s);
std::string Show(const std::u16string& s);
std::string Show(const std::vector<uint8_t>& bytes);
std::string Show(const std::vector<std::wstring>& list);
// A plain text pointer would pick this overload, because pointer to bool is a built-in conversion
// and pointer to std::string is not. Pass text as a string object.
std::string Show(bool b);
std::string Show(double d);
std::string Show(long long n);
std::string Show(unsigned long long n);
// Without its own overload an int would convert equally well to bool, double or long long, and the
// call would be ambiguous.
inline std::string Show(int n) { return Show(static_cast<long long>(n)); }
inline std::string Show(long n) { return Show(static_cast<long long>(n)); }
inline std::string Show(short n) { return Show(static_cast<long long>(n)); }
inline std::string Show(unsigned n) { return Show(static_cast<unsigned long long>(n)); }
inline std::string Show(unsigned long n) { return Show(static_cast<unsigned long long>(n)); }
inline std::string Show(unsigned short n) { return Show(static_cast<unsigned long long>(n)); }
std::string Hex(uint32_t n);

}  // namespace check

// The function is named after the test alone, so a name can be used once in a source file, even
// across groups. The macro ends in the function's header, and the test's body follows it.
#define TEST(group, name)                                              \
  static void name();                                                  \
  static const check::Registrar name##_registrar(#group, #name, &name); \
  static void name()

// The do/while makes this one statement, so it can stand unbraced in an if or else.
#define CHECK(cond)                                         \
  do {                                                      \
    if (!(cond)) check::Fail(__FILE__, __LINE__, #cond);    \
  } while (0)

// Evaluates each argument once. The arguments must not use the names a_ or e_, which would refer
// to the macro's own variables. Doubles are compared exactly.
#define CHECK_EQ(actual, expected)                                                                       \
  do {                                                                                                   \
    const auto& a_ = (actual);                                                                           \
    const auto& e_ = (expected);                                                                         \
    if (!(a_ == e_))                                                                                     \
      check::Fail(__FILE__, __LINE__, #actual " is " + check::Show(a_) + ", expected " + check::Show(e_)); \
  } while (0)

// HRESULTs compared and shown in hexadecimal.
#define CHECK_HR(actual, expected)                                                                   \
  do {                                                                                               \
    const uint32_t a_ = static_cast<uint32_t>(actual);                                               \
    const uint32_t e_ = static_cast<uint32_t>(expected);                                             \
    if (a_ != e_)                                                                                    \
      check::Fail(__FILE__, __LINE__, #actual " is " + check::Hex(a_) + ", expected " + check::Hex(e_)); \
  } while (0)
