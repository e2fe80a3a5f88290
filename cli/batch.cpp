// brindle batch: JSON lines in on standard input, one JSON line out per
// input line, in order. Input is read in large blocks and every complete line
// in the block is handled before the next read; the output is written out
// before each read, so a caller that sends one line and waits for its answer
// always gets it.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/batch_line.hpp"
#include "cli/commands.hpp"

namespace brindle::cli {
namespace {

constexpr size_t kReadBlock = 1 << 20;  // bytes asked of each read
constexpr size_t kWriteAt = 1 << 20;    // output held back at most, roughly

void Complain(const char* what) { std::fprintf(stderr, "brindle batch: %s: %s\n", what, std::strerror(errno)); }

bool WriteAll(std::string& out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      Complain("cannot write standard output");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  out.clear();
  return true;
}

// Reads into [at, at + size); returns the count, 0 at the end, -1 on failure.
ssize_t ReadSome(char* at, size_t size) {
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, at, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    Complain("cannot read standard input");
    return -1;
  }
}

// Hands a line without its line break (LF or CRLF) to the processor.
void ProcessLine(BatchLine& processor, char* text, size_t length, std::string& out) {
  if (length > 0 && text[length - 1] == '\r') --length;
  processor.Process(text, length, out);
}

int RunBatch() {
  // A reader that goes away makes write fail with EPIPE, reported as such.
  std::signal(SIGPIPE, SIG_IGN);

  BatchLine processor;
  std::string out;
  out.reserve(kWriteAt + kWriteAt / 4);
  // [begin, end) is input not yet handled; the byte after `end` is always
  // there, so that the last line can be parsed in place.
  std::vector<char> buffer(kReadBlock + 1);
  size_t begin = 0, end = 0, scanned = 0;
  for (;;) {
    while (const void* found = std::memchr(buffer.data() + scanned, '\n', end - scanned)) {
      const auto newline = static_cast<size_t>(static_cast<const char*>(found) - buffer.data());
      ProcessLine(processor, buffer.data() + begin, newline - begin, out);
      begin = scanned = newline + 1;
      if (out.size() >= kWriteAt && !WriteAll(out)) return kExitFailure;
    }
    scanned = end;

    // Keep the unfinished line, at the front, with room for a full block.
    std::memmove(buffer.data(), buffer.data() + begin, end - begin);
    end -= begin;
    scanned -= begin;
    begin = 0;
    if (buffer.size() - 1 - end < kReadBlock / 2) buffer.resize(std::max(2 * buffer.size(), end + kReadBlock + 1));

    if (!WriteAll(out)) return kExitFailure;
    const ssize_t n = ReadSome(buffer.data() + end, buffer.size() - 1 - end);
    if (n < 0) return kExitFailure;
    if (n == 0) break;
    end += static_cast<size_t>(n);
  }
  if (end > 0) ProcessLine(processor, buffer.data(), end, out);  // the last line had no line break
  return WriteAll(out) ? kExitOk : kExitFailure;
}

}  // namespace

Command AddBatchCommand(CLI::App& app) {
  CLI::App* cmd = app.add_subcommand(
      "batch",
      "Read formula cells as JSON lines on standard input; write one JSON line per input line with the "
      "FORMULA record, the value and the host calls made");
  cmd->footer(
      "Input fields (all but formula optional):\n"
      "  formula        string\n"
      "  row, column, cell_style, flags, this_sheet\n"
      "                 integers from -32768 to 65535, taken as their 16-bit pattern\n"
      "  result         number, or result_bits: 16 hex digits, the double's bits\n"
      "  sheet_names    [names...] or {\"lower_bound\": n, \"names\": [...]}; absent: empty table\n"
      "  extern_sheet   null, \"auto\" (new spans numbered from 0) or [[first, last, index], ...]\n"
      "                 (exact match, first wins, a span not listed fails with error 5)\n"
      "  cells          {\"000!A1\": null | number | Boolean | string | {\"item\": value}, ...}\n"
      "  do             [\"serialize\", \"calculate\"] (default both)\n"
      "  trace          true: report the cell keys looked up\n"
      "Output: record or serialize_error, xti_calls, then value and value_bits or\n"
      "calculate_error, then lookups; a bad line gives {\"input_error\": \"...\"}.\n"
      "Blank lines are skipped. Exit status 0 unless reading or writing fails.");
  return {cmd, [] { return RunBatch(); }};
}

}  // namespace brindle::cli
