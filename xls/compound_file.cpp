#include "xls/compound_file.hpp"

#include <fcntl.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "xls/failure.hpp"

namespace brindle::xls {
namespace {

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GsfPtr = std::unique_ptr<T, Unref>;

void InitGsfOnce() {
  static const bool done = [] {
    gsf_init();
    return true;
  }();
  (void)done;
}

}  // namespace

std::vector<uint8_t> CompoundFile(std::span<const uint8_t> workbook_stream) {
  InitGsfOnce();
  GsfPtr<GsfOutput> memory(gsf_output_memory_new());
  {
    GsfPtr<GsfOutfile> ole(gsf_outfile_msole_new(memory.get()));
    if (!ole) throw Failure("cannot create the compound file");
    GsfPtr<GsfOutput> stream(gsf_outfile_new_child(ole.get(), "Workbook", FALSE));
    const bool ok = stream && gsf_output_write(stream.get(), workbook_stream.size(), workbook_stream.data()) &&
                    gsf_output_close(stream.get()) && gsf_output_close(GSF_OUTPUT(ole.get()));
    if (!ok) throw Failure("cannot write the compound file");
  }
  const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
  const auto size = static_cast<size_t>(gsf_output_size(memory.get()));
  return std::vector<uint8_t>(bytes, bytes + size);
}

void WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  const std::filesystem::path target(path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::string name = target.filename().string();
  name.insert(0, 1, '.');
  name += ".XXXXXX";
  std::string temp = (dir / name).string();
  const auto fail = [&](const char* what) {
    const int err = errno;
    throw Failure(path + ": " + what + ": " + std::strerror(err));
  };
  const int fd = mkstemp(temp.data());
  if (fd < 0) fail("cannot write");
  struct Cleanup {
    const std::string& name;
    bool keep = false;
    ~Cleanup() {
      if (!keep) unlink(name.c_str());
    }
  } cleanup{temp};

  const mode_t mask = umask(0);
  umask(mask);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = errno;
      close(fd);
      errno = err;
      fail("cannot write");
    }
    done += static_cast<size_t>(n);
  }
  const bool mode_set = fchmod(fd, 0666 & ~mask) == 0;
  if (close(fd) != 0 || !mode_set) fail("cannot write");
  if (rename(temp.c_str(), path.c_str()) != 0) fail("cannot replace");
  cleanup.keep = true;
}

}  // namespace brindle::xls
