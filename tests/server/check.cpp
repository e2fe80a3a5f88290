/*
 * Keeps the list of tests, prints the checks that fail and runs the tests by group. Registrar
 * objects fill the list before main starts, and main then runs the chosen groups in turn on a
 * thread set up for COM. A test passes when the failure count is the same after it as before.
 */
#include "check.hpp"

#include <cstdio>
#include <cstring>

namespace check {
namespace {

struct Test {
  const char* group;
  const char* name;
  void (*run)();
};

// A local static is built on first use, so the list exists whichever source file's registrars run
// first.
std::vector<Test>& Tests() {
  static std::vector<Test> tests;
  return tests;
}

// Counts failed checks, not tests, and is not reset between tests.
int g_failures = 0;

}  // namespace

Registrar::Registrar(const char* group, const char* name, void (*run)()) { Tests().push_back({group, name, run}); }

void Fail(const char* file, int line, const std::string& what) {
  const char* base = std::strrchr(file, '/');
  std::printf("  %s:%d: %s\n", base ? base + 1 : file, line, what.c_str());
  ++g_failures;
}

std::string Show(const std::string& s) { return "\"" + s + "\""; }
std::string Show(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04X", static_cast<unsigned>(c));
      out += b;
    }
  }
  return Show(out);
}
// wchar_t has 16 bits on Windows, so each unit carries over unchanged.
std::string Show(const std::wstring& s) { return Show(std::u16string(s.begin(), s.end())); }
std::string Show(const std::vector<std::wstring>& list) {
  std::string out = "{";
  for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + Show(list[i]);
  return out + "}";
}
std::string Show(const std::vector<uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    out += b;
  }
  return "[" + out + "]";
}
std::string Show(bool b) { return b ? "true" : "false"; }
std::string Show(double d) {
  char b[40];
  // Seventeen significant digits tell unequal doubles apart: 0.1 shows as 0.10000000000000001.
  std::snprintf(b, sizeof b, "%.17g", d);
  return b;
}
std::string Show(long long n) { return std::to_string(n); }
std::string Show(unsigned long long n) { return std::to_string(n); }
std::string Hex(uint32_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(n));
  return b;
}

}  // namespace check

// Usage: brindle_com_tests [group...]; without arguments "client" then
// "final" (the checks that need every other object gone).
int main(int argc, char** argv) {
  std::vector<std::string> groups(argv + 1, argv + argc);
  if (groups.empty()) groups = {"client", "final"};
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::printf("CoInitializeEx failed\n");
    return 2;
  }
  int passed = 0, failed = 0;
  for (const std::string& group : groups) {
    for (const check::Test& test : check::Tests()) {
      if (group != test.group) continue;
      const int before = check::g_failures;
      test.run();
      if (check::g_failures == before) {
        ++passed;
      } else {
        ++failed;
        std::printf("FAILED %s.%s\n", test.group, test.name);
      }
    }
  }
  // Objects made by the tests must be released by now, since this closes COM on the thread.
  CoUninitialize();
  std::printf("%d passed, %d failed\n", passed, failed);
  std::fflush(stdout);
  // A misspelled group runs nothing, and passed > 0 turns that into a failing status.
  return failed == 0 && passed > 0 ? 0 : 1;
}
