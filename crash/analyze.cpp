/*
 * Turns a core file into an Analysis through libdwfl, which maps the modules and unwinds the
 * threads by callbacks. analyze reports the modules and attaches the threads, then on_thread runs
 * on_frame over a thread's frames, with a Walk carrying the shared state, and on_module fills the
 * module list. read_notes supplies the signal and the requesting thread. The system and CPU fields
 * come from the machine that runs the analysis, not from the dump. The libdwfl session must end
 * before the ELF handle, and that before the descriptor is closed.
 */
#include "crash/analyze.h"

#include "crash/internal/core_writer.h"
#include "crash/internal/wire.h"

#include <cxxabi.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <dwarf.h>
#include <fcntl.h>
#include <gelf.h>
#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

#include <fmt/format.h>

namespace crash::analyze {

namespace {

// Accepts both slash styles: "/usr/lib/libc.so.6" gives "libc.so.6", a path without a slash comes
// back whole, and one that ends in a slash gives an empty name.
std::string last_component(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// __cxa_demangle allocates its result with malloc, hence the free deleter. A name it cannot read,
// such as the plain C name "main", gives a non-zero status and is returned unchanged.
std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

struct Notes {
  std::optional<siginfo_t> siginfo;
  std::optional<dump::VorqNote> vorq;
};

// Goes through the PT_NOTE segments and keeps the first siginfo but the last VORQ note. A core
// whose program headers cannot be counted gives empty Notes.
Notes read_notes(Elf* core) {
  Notes notes;
  std::size_t count = 0;
  if (elf_getphdrnum(core, &count) != 0) return notes;
  for (std::size_t i = 0; i < count; ++i) {
    GElf_Phdr header;
    if (!gelf_getphdr(core, static_cast<int>(i), &header) || header.p_type != PT_NOTE) continue;
    Elf_Data* data = elf_getdata_rawchunk(core, header.p_offset, header.p_filesz, ELF_T_NHDR);
    if (!data) continue;
    std::size_t offset = 0;
    GElf_Nhdr note;
    std::size_t name_at = 0, desc_at = 0;
    // gelf_getnote returns the offset of the next note, and 0 when there is none left, which ends
    // this segment only.
    while ((offset = gelf_getnote(data, offset, &note, &name_at, &desc_at)) > 0) {
      const char* name = static_cast<const char*>(data->d_buf) + name_at;
      const char* desc = static_cast<const char*>(data->d_buf) + desc_at;
      if (note.n_type == NT_SIGINFO && std::strcmp(name, "CORE") == 0 &&
          note.n_descsz >= sizeof(siginfo_t) && !notes.siginfo) {
        siginfo_t info;
        // Copied out because a note's descriptor need not be aligned for the struct.
        std::memcpy(&info, desc, sizeof info);
        notes.siginfo = info;
      } else if (note.n_type == dump::kVorqNoteType && std::strcmp(name, "VORQ") == 0 &&
                 note.n_descsz >= sizeof(dump::VorqNote)) {
        dump::VorqNote vorq;
        std::memcpy(&vorq, desc, sizeof vorq);
        notes.vorq = vorq;
      }
    }
  }
  return notes;
}

// Functions inlined at `pc`, innermost first, each with the place it was called from in the next.
void add_inlined(Dwfl_Module* module, Dwarf_Addr pc, Frame& outer, std::vector<Frame>& out) {
  Dwarf_Addr bias = 0;
  Dwarf_Die* cu = dwfl_module_addrdie(module, pc, &bias);
  if (!cu) return;
  Dwarf_Die* scopes = nullptr;
  // The debug information uses the file's own addresses, so the bias comes off pc first. libdw
  // allocates the scope array with malloc and leaves freeing it to the caller.
  const int count = dwarf_getscopes(cu, pc - bias, &scopes);
  if (count <= 0) return;
  Dwarf_Files* files = nullptr;
  std::size_t file_count = 0;
  dwarf_getsrcfiles(cu, &files, &file_count);
  // Each inlined scope: its own name; the line inside it is the call site of the scope inside
  // it (or the walked frame's line for the innermost one).
  std::vector<Frame> inlined;
  std::optional<std::string> file = outer.file;
  std::optional<std::uint32_t> line = outer.line;
  for (int i = 0; i < count; ++i) {
    Dwarf_Die* scope = &scopes[i];
    const int tag = dwarf_tag(scope);
    if (tag != DW_TAG_inlined_subroutine && tag != DW_TAG_subprogram) continue;
    Dwarf_Attribute attr;
    // The linkage name comes first because demangling it gives the full name with namespaces and
    // parameters, while DW_AT_name holds the bare identifier. dwarf_attr_integrate also follows
    // the abstract origin, where an inlined scope usually keeps its name.
    const char* name = dwarf_formstring(dwarf_attr_integrate(scope, DW_AT_linkage_name, &attr));
    if (!name) name = dwarf_formstring(dwarf_attr_integrate(scope, DW_AT_MIPS_linkage_name, &attr));
    if (!name) name = dwarf_diename(scope);
    Frame frame = outer;
    if (name) frame.function = demangle(name);
    frame.file = file;
    frame.line = line;
    if (tag == DW_TAG_subprogram) {
      outer.file = frame.file;
      outer.line = frame.line;
      if (name && !outer.function) outer.function = frame.function;
      break;
    }
    inlined.push_back(frame);
    Dwarf_Word call_file = 0, call_line = 0;
    if (dwarf_formudata(dwarf_attr(scope, DW_AT_call_file, &attr), &call_file) == 0 && files) {
      if (const char* f = dwarf_filesrc(files, call_file, nullptr, nullptr)) file = f;
    }
    if (dwarf_formudata(dwarf_attr(scope, DW_AT_call_line, &attr), &call_line) == 0)
      line = static_cast<std::uint32_t>(call_line);
  }
  std::free(scopes);
  out.insert(out.end(), inlined.begin(), inlined.end());
}

// Handed to the callbacks through libdwfl's void pointer. thread is valid only while on_thread
// runs, as it points at that function's local.
struct Walk {
  Dwfl* dwfl = nullptr;
  Analysis* analysis = nullptr;
  std::set<std::string>* missing = nullptr;
  Thread* thread = nullptr;
};

int on_frame(Dwfl_Frame* state, void* arg) {
  auto& walk = *static_cast<Walk*>(arg);
  Dwarf_Addr pc = 0;
  bool activation = false;
  if (!dwfl_frame_pc(state, &pc, &activation)) return DWARF_CB_ABORT;
  // A return address lies after its call and may already belong to the next line or function, so
  // one byte back falls inside the call. An activation frame's pc is exact. With a module at
  // 0x1000, return address 0x1235 is looked up at 0x1234 and stored as offset 0x234.
  const Dwarf_Addr at = activation ? pc : pc - 1;
  Frame frame;
  frame.offset = at;
  std::vector<Frame> inlined;
  if (Dwfl_Module* module = dwfl_addrmodule(walk.dwfl, at)) {
    Dwarf_Addr start = 0;
    const char* main_file = nullptr;
    const char* name = dwfl_module_info(module, nullptr, &start, nullptr, nullptr, nullptr,
                                        &main_file, nullptr);
    frame.module = last_component(main_file ? main_file : (name ? name : "?"));
    frame.offset = at - start;
    if (const char* symbol = dwfl_module_addrname(module, at)) frame.function = demangle(symbol);
    if (Dwfl_Line* line = dwfl_module_getsrc(module, at)) {
      int number = 0;
      if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
        frame.file = file;
        frame.line = static_cast<std::uint32_t>(number);
      }
    }
    // Runs after module, offset and line are set, since inlined frames copy them, and before the
    // check for a missing name, since it may supply one.
    add_inlined(module, at, frame, inlined);
    if (!frame.function) walk.missing->insert(*frame.module);
  }
  for (auto& f : inlined) walk.thread->frames.push_back(std::move(f));
  walk.thread->frames.push_back(std::move(frame));
  // Bounds a damaged stack that would unwind without end. Inlined frames count too, and the test
  // comes after the push, so 255 frames plus one with three inlined calls end at 259.
  return walk.thread->frames.size() >= 256 ? DWARF_CB_ABORT : DWARF_CB_OK;
}

int on_thread(Dwfl_Thread* dwfl_thread, void* arg) {
  auto& walk = *static_cast<Walk*>(arg);
  Thread thread;
  thread.id = static_cast<std::uint32_t>(dwfl_thread_tid(dwfl_thread));
  walk.thread = &thread;
  dwfl_thread_getframes(dwfl_thread, on_frame, &walk);  // a stack cut short still counts
  // Moved only after the walk, because on_frame fills this local through walk.thread.
  walk.analysis->threads.push_back(std::move(thread));
  return DWARF_CB_OK;
}

int on_module(Dwfl_Module* module, void**, const char* name, Dwarf_Addr start, void* arg) {
  auto& modules = *static_cast<std::vector<Module>*>(arg);
  Dwarf_Addr end = 0;
  const char* main_file = nullptr;
  const char* debug_file = nullptr;
  dwfl_module_info(module, nullptr, nullptr, &end, nullptr, nullptr, &main_file, &debug_file);
  Module m;
  m.name = last_component(main_file ? main_file : name);
  if (debug_file) m.debug_file = last_component(debug_file);
  const unsigned char* bits = nullptr;
  GElf_Addr vaddr = 0;
  const int length = dwfl_module_build_id(module, &bits, &vaddr);
  if (length > 0) {
    std::string id;
    for (int i = 0; i < length; ++i) id += fmt::format("{:02x}", bits[i]);
    m.debug_id = id;
  }
  m.base = start;
  // The field has 32 bits: a larger span is capped at 0xFFFFFFFF instead of wrapping.
  m.size = static_cast<std::uint32_t>(std::min<Dwarf_Addr>(end - start, UINT32_MAX));
  modules.push_back(std::move(m));
  return DWARF_CB_OK;
}

// Gives, for example, "SIGSEGV / SEGV_MAPERR". Codes are compared per signal because their numbers
// overlap: SEGV_MAPERR and FPE_INTDIV are both 1. A signal without an abbreviation reads like
// "signal 40", and an unlisted code is left out.
std::string reason_text(const siginfo_t& info) {
  const char* name = sigabbrev_np(info.si_signo);
  std::string text = name ? std::string("SIG") + name : fmt::format("signal {}", info.si_signo);
  const char* code = nullptr;
  if (info.si_signo == SIGSEGV) {
    if (info.si_code == SEGV_MAPERR) code = "SEGV_MAPERR";
    if (info.si_code == SEGV_ACCERR) code = "SEGV_ACCERR";
  } else if (info.si_signo == SIGBUS) {
    if (info.si_code == BUS_ADRERR) code = "BUS_ADRERR";
  } else if (info.si_signo == SIGFPE) {
    if (info.si_code == FPE_INTDIV) code = "FPE_INTDIV";
  }
  if (code) text += std::string(" / ") + code;
  return text;
}

std::optional<std::string> cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("model name")) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  return std::nullopt;
}

}  // namespace

std::expected<Analysis, std::string> analyze(const std::filesystem::path& dump,
                                             const std::vector<std::filesystem::path>& folders,
                                             const std::filesystem::path& executable) {
  elf_version(EV_CURRENT);
  const int fd = ::open(dump.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(fmt::format("cannot open {}: {}", dump.string(), std::strerror(errno)));
  std::unique_ptr<Elf, decltype(&elf_end)> core(elf_begin(fd, ELF_C_READ_MMAP, nullptr), &elf_end);
  GElf_Ehdr header;
  if (!core || elf_kind(core.get()) != ELF_K_ELF || !gelf_getehdr(core.get(), &header) ||
      header.e_type != ET_CORE) {
    ::close(fd);
    return std::unexpected("not a core dump: " + dump.string());
  }

  // Split debug files by build-id: the given folders first, then the system's.
  std::string search = "-:.debug";
  for (const auto& folder : folders) search += ":" + folder.string();
  search += ":/usr/lib/debug";
  char* search_path = search.data();
  // libdwfl keeps pointers to callbacks and search_path, so they are declared before dwfl and
  // outlive it.
  Dwfl_Callbacks callbacks{};
  callbacks.find_elf = dwfl_build_id_find_elf;
  callbacks.find_debuginfo = dwfl_standard_find_debuginfo;
  callbacks.debuginfo_path = &search_path;
  std::unique_ptr<Dwfl, decltype(&dwfl_end)> dwfl(dwfl_begin(&callbacks), &dwfl_end);
  // The error text is fetched first, before the releases can disturb it.
  auto fail = [&](std::string_view what) {
    std::string text = fmt::format("{}: {}", what, dwfl_errmsg(-1));
    dwfl.reset();
    core.reset();
    ::close(fd);
    return std::unexpected(text);
  };
  if (!dwfl) return fail("cannot start reading the dump");
  const std::string exe = executable.string();
  if (dwfl_core_file_report(dwfl.get(), core.get(), exe.empty() ? nullptr : exe.c_str()) < 0)
    return fail("the dump's module list cannot be read");
  dwfl_report_end(dwfl.get(), nullptr, nullptr);
  if (dwfl_core_file_attach(dwfl.get(), core.get()) < 0)
    return fail("the dump's threads cannot be read");

  Analysis analysis;
  std::set<std::string> missing;
  Walk walk{dwfl.get(), &analysis, &missing, nullptr};
  // Threads go first: libdwfl opens a module's files when a lookup needs them, and on_module sees
  // the ones found so far.
  dwfl_getthreads(dwfl.get(), on_thread, &walk);
  dwfl_getmodules(dwfl.get(), on_module, &analysis.modules, 0);
  std::sort(analysis.modules.begin(), analysis.modules.end(),
            [](const Module& a, const Module& b) { return a.base < b.base; });
  const std::string exe_name = last_component(exe);
  auto own = std::find_if(analysis.modules.begin(), analysis.modules.end(),
                          [&](const Module& m) { return !exe_name.empty() && m.name == exe_name; });
  // Moves the program to the front and keeps the rest in address order: A, B, exe, C becomes exe,
  // A, B, C. Without an executable name nothing moves.
  if (own != analysis.modules.end()) std::rotate(analysis.modules.begin(), own, own + 1);
  analysis.missing_symbols.assign(missing.begin(), missing.end());

  const Notes notes = read_notes(core.get());
  if (notes.siginfo) {
    const siginfo_t& info = *notes.siginfo;
    const bool simulated = notes.vorq && notes.vorq->code == wire::kSimulatedCode;
    analysis.crash_reason =
        simulated ? std::string("Simulated crash (0x0CCA11ED)") : reason_text(info);
    analysis.simulated = simulated;
    // si_addr shares storage with other siginfo fields and holds a fault address only for signals
    // like these, so the others store 0.
    const bool has_address = !simulated && (info.si_signo == SIGSEGV || info.si_signo == SIGBUS ||
                                            info.si_signo == SIGILL || info.si_signo == SIGFPE);
    analysis.crash_address = has_address ? reinterpret_cast<std::uint64_t>(info.si_addr) : 0;
  }
  // The requester counts only if it is among the walked threads. Otherwise the first thread stands
  // in, provided the dump has a siginfo.
  const std::uint32_t requester = notes.vorq ? notes.vorq->requester : 0;
  for (const auto& thread : analysis.threads)
    if (thread.id == requester) analysis.crashing_thread = requester;
  if (!analysis.crashing_thread && !analysis.threads.empty() && notes.siginfo)
    analysis.crashing_thread = analysis.threads.front().id;

  utsname system{};
  analysis.os = "Linux";
  if (::uname(&system) == 0) analysis.os_version = std::string(system.release);
  analysis.cpu = "x86_64";
  analysis.cpu_info = cpu_model();
  // sysconf returns -1 on failure, which max turns into 1.
  analysis.cpu_count = static_cast<std::uint64_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));

  dwfl.reset();
  core.reset();
  ::close(fd);
  return analysis;
}

}  // namespace crash::analyze
