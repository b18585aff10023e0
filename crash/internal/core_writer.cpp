/*
 * Stops a live process's threads with ptrace, copies registers and selected memory, and builds an
 * ELF core in one string. make_core works in fixed stages: list and stop the threads, choose
 * memory from stack pointers and mappings, read it, collect the notes, let the threads go, then
 * lay out the file from the copies. Reading happens while the threads are held, so that registers,
 * memory and /proc data fit together. Both error returns come before any memory is read.
 */
#include "crash/internal/core_writer.h"

#include <elf.h>
#include <sys/procfs.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace crash::dump {

namespace {

constexpr std::uint64_t kStackBytes = 256 * 1024;
// The x86-64 System V ABI lets a leaf function use 128 bytes below rsp without moving it, so a
// stack copy has to begin below the stack pointer.
constexpr std::uint64_t kRedZone = 128;
// Has to stay a power of two: make_core rounds file offsets up with the mask ~(kPage - 1).
constexpr std::uint64_t kPage = 4096;

struct Mapping {
  std::uint64_t start = 0, end = 0, offset = 0;
  std::string perms;
  std::string path;
};

// `regs` means something only when `stopped` is true, `fpregs` only when `fp_valid` is.
struct Task {
  pid_t tid = 0;
  bool stopped = false;
  user_regs_struct regs{};
  user_fpregs_struct fpregs{};
  bool fp_valid = false;
};

struct Range {
  std::uint64_t start = 0, end = 0;
};

std::string os_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// The line "7f10a000-7f10c000 r-xp 00002000 08:01 42 /usr/lib/x.so" gives start 0x7f10a000, end
// 0x7f10c000 and offset 0x2000. A file that cannot be opened gives an empty list.
std::vector<Mapping> read_maps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::vector<Mapping> maps;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    fields >> range >> perms >> offset >> device >> inode;
    Mapping m;
    const auto dash = range.find('-');
    if (dash == std::string::npos) continue;
    m.start = std::stoull(range.substr(0, dash), nullptr, 16);
    m.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    m.offset = std::stoull(offset, nullptr, 16);
    m.perms = perms;
    std::getline(fields >> std::ws, m.path);
    maps.push_back(std::move(m));
  }
  return maps;
}

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Polls with WNOHANG under a 2 s limit, so a thread stuck in the kernel cannot hold up the dump
// for good. A thread that exits instead of stopping also gives false.
bool wait_stopped(pid_t tid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t got = ::waitpid(tid, &status, __WALL | WNOHANG);
    if (got == tid) return WIFSTOPPED(status);
    if (got < 0 && errno != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The signal context's registers in the layout of user_regs_struct.
void take_context(user_regs_struct& r, const gregset_t& g) {
  // Segment registers, fs_base, gs_base and orig_rax are not set here and keep what PTRACE_GETREGS
  // read.
  r.r8 = g[REG_R8], r.r9 = g[REG_R9], r.r10 = g[REG_R10], r.r11 = g[REG_R11];
  r.r12 = g[REG_R12], r.r13 = g[REG_R13], r.r14 = g[REG_R14], r.r15 = g[REG_R15];
  r.rdi = g[REG_RDI], r.rsi = g[REG_RSI], r.rbp = g[REG_RBP], r.rbx = g[REG_RBX];
  r.rdx = g[REG_RDX], r.rax = g[REG_RAX], r.rcx = g[REG_RCX], r.rsp = g[REG_RSP];
  r.rip = g[REG_RIP], r.eflags = g[REG_EFL];
}

// Name and content are padded to 4 bytes, but the sizes in the header leave the padding out. For
// "CORE" n_namesz is 5 with its NUL; 12 header bytes plus 5 make 17, padded to 20. Padding counts
// from the start of `out`, which works because each note ends on a multiple of 4.
void add_note(std::string& out, std::string_view name, std::uint32_t type, const void* desc,
              std::size_t size) {
  Elf64_Nhdr header{};
  header.n_namesz = static_cast<Elf64_Word>(name.size() + 1);
  header.n_descsz = static_cast<Elf64_Word>(size);
  header.n_type = type;
  out.append(reinterpret_cast<const char*>(&header), sizeof header);
  out.append(name);
  out.push_back('\0');
  out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
  out.append(static_cast<const char*>(desc), size);
  out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
}

// The result is sorted and without overlaps. 0x1080-0x1100 and 0x1f00-0x2010 become 0x1000-0x2000
// and 0x1000-0x3000, which join into 0x1000-0x3000.
std::vector<Range> merge(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.start < b.start; });
  std::vector<Range> out;
  for (auto r : ranges) {
    if (r.end <= r.start) continue;
    // Whole pages: readers map a core's segments by page.
    r.start -= r.start % kPage;
    r.end = (r.end + kPage - 1) / kPage * kPage;
    if (!out.empty() && r.start <= out.back().end)
      out.back().end = std::max(out.back().end, r.end);
    else
      out.push_back(r);
  }
  return out;
}

// Reads what it can; unreadable pages stay zero.
std::string read_memory(pid_t pid, const Range& range) {
  std::string bytes(range.end - range.start, '\0');
  // One call for each page: a single call over the whole range would end at the first unreadable
  // page and lose those after it.
  for (std::uint64_t at = range.start; at < range.end;) {
    const std::uint64_t next = std::min((at / kPage + 1) * kPage, range.end);
    iovec local{bytes.data() + (at - range.start), next - at};
    iovec remote{reinterpret_cast<void*>(at), next - at};
    process_vm_readv(pid, &local, 1, &remote, 1, 0);
    at = next;
  }
  return bytes;
}

std::string build_prstatus(const Task& task, pid_t pid, int signal) {
  elf_prstatus status{};
  status.pr_info.si_signo = signal;
  status.pr_cursig = static_cast<short>(signal);
  status.pr_pid = task.tid;
  status.pr_ppid = getppid();
  status.pr_pgrp = getpgid(pid);
  status.pr_sid = getsid(pid);
  static_assert(sizeof status.pr_reg == sizeof task.regs);
  std::memcpy(&status.pr_reg, &task.regs, sizeof task.regs);
  status.pr_fpvalid = task.fp_valid ? 1 : 0;
  return std::string(reinterpret_cast<const char*>(&status), sizeof status);
}

}  // namespace

std::expected<std::string, std::string> make_core(pid_t pid, const wire::DumpRequest& request) {
  // Stop every thread.
  std::vector<Task> tasks;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    Task task;
    task.tid = std::stoi(entry.path().filename().string());
    tasks.push_back(task);
  }
  if (ec || tasks.empty()) return std::unexpected("cannot list the program's threads: " + ec.message());
  std::string seize_error;
  for (auto& task : tasks) {
    // PTRACE_SEIZE attaches without stopping the thread; the PTRACE_INTERRUPT below does that. A
    // thread that cannot be seized is skipped, and the first error is kept in case none stops.
    if (::ptrace(PTRACE_SEIZE, task.tid, nullptr, nullptr) != 0) {
      if (seize_error.empty()) seize_error = os_error("cannot trace the program");
      continue;
    }
    ::ptrace(PTRACE_INTERRUPT, task.tid, nullptr, nullptr);
    task.stopped = wait_stopped(task.tid);
    if (task.stopped) {
      ::ptrace(PTRACE_GETREGS, task.tid, nullptr, &task.regs);
      task.fp_valid = ::ptrace(PTRACE_GETFPREGS, task.tid, nullptr, &task.fpregs) == 0;
    }
  }
  auto detach_all = [&] {
    for (auto& task : tasks) ::ptrace(PTRACE_DETACH, task.tid, nullptr, nullptr);
  };
  if (std::none_of(tasks.begin(), tasks.end(), [](auto& t) { return t.stopped; })) {
    detach_all();
    return std::unexpected(seize_error.empty() ? "no thread of the program stopped" : seize_error);
  }
  // The faulting thread first, with the registers of its signal context.
  auto requester = std::find_if(tasks.begin(), tasks.end(), [&](auto& t) {
    return t.tid == static_cast<pid_t>(request.requester);
  });
  if (requester != tasks.end()) {
    // The live registers show where the thread was when stopped, the signal context where the
    // signal hit it. The new rsp also decides which stack memory is kept below.
    if (request.has_context) take_context(requester->regs, request.registers);
    // Moves the requester to the front and keeps the others in order: a, b, R, c becomes R, a, b,
    // c. The note loop gives the signal to the first task.
    std::rotate(tasks.begin(), requester, requester + 1);
  }
  std::erase_if(tasks, [](auto& t) { return !t.stopped; });

  // Memory worth keeping.
  const auto maps = read_maps(pid);
  std::vector<Range> wanted;
  for (const auto& task : tasks) {
    const std::uint64_t sp = task.regs.rsp;
    for (const auto& m : maps) {
      if (sp >= m.start && sp < m.end) {
        // With sp 0x7f001040 the range starts at 0x7f000000 (sp - 0x80 = 0x7f000fc0, rounded down
        // to a page) and ends at 0x7f041040 or the mapping's end, whichever is lower. The inner
        // min keeps a tiny sp from wrapping below zero.
        wanted.push_back({std::max(m.start, (sp - std::min(sp, kRedZone)) / kPage * kPage),
                          std::min(m.end, sp + kStackBytes)});
      }
    }
  }
  for (const auto& m : maps) {
    if (m.path == "[vdso]" || m.path == "[vsyscall]") {
      if (m.path == "[vdso]") wanted.push_back({m.start, m.end});
    } else if (m.offset == 0 && m.path.starts_with('/') && m.perms[0] == 'r') {
      wanted.push_back({m.start, std::min(m.end, m.start + kPage)});
    }
  }
  const auto ranges = merge(std::move(wanted));
  std::vector<std::string> contents;
  for (const auto& r : ranges) contents.push_back(read_memory(pid, r));

  // Notes.
  std::string notes;
  elf_prpsinfo info{};
  info.pr_pid = pid;
  info.pr_ppid = getppid();
  {
    const std::string comm = read_whole("/proc/" + std::to_string(pid) + "/comm");
    std::strncpy(info.pr_fname, comm.c_str(), sizeof info.pr_fname - 1);
    if (char* nl = std::strchr(info.pr_fname, '\n')) *nl = '\0';
    std::string cmdline = read_whole("/proc/" + std::to_string(pid) + "/cmdline");
    // Arguments are separated by NUL bytes, at the first of which strncpy would stop.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    std::strncpy(info.pr_psargs, cmdline.c_str(), sizeof info.pr_psargs - 1);
  }
  add_note(notes, "CORE", NT_PRPSINFO, &info, sizeof info);
  // A simulated dump carries signal 0; the core then shows SIGUSR2, while the VORQ note keeps the
  // 0.
  const int signal = request.signal != 0 ? request.signal : SIGUSR2;
  bool first = true;
  // Core readers assign an NT_FPREGSET to the NT_PRSTATUS before it, so a thread's notes have to
  // stay together.
  for (const auto& task : tasks) {
    const std::string status = build_prstatus(task, pid, first ? signal : 0);
    add_note(notes, "CORE", NT_PRSTATUS, status.data(), status.size());
    if (task.fp_valid) add_note(notes, "CORE", NT_FPREGSET, &task.fpregs, sizeof task.fpregs);
    if (first) {
      siginfo_t siginfo = request.info;
      if (request.signal == 0) {
        std::memset(&siginfo, 0, sizeof siginfo);
        siginfo.si_signo = SIGUSR2;
        siginfo.si_code = SI_USER;
      }
      add_note(notes, "CORE", NT_SIGINFO, &siginfo, sizeof siginfo);
    }
    first = false;
  }
  const std::string auxv = read_whole("/proc/" + std::to_string(pid) + "/auxv");
  add_note(notes, "CORE", NT_AUXV, auxv.data(), auxv.size());
  {
    // NT_FILE holds the count and the page size, then start, end and page offset of each mapping,
    // then the names in the same order. An offset of 0x2000 is stored as 2.
    std::string files;
    std::string names;
    std::uint64_t count = 0;
    std::string table;
    for (const auto& m : maps) {
      if (!m.path.starts_with('/')) continue;
      const std::uint64_t entry[3] = {m.start, m.end, m.offset / kPage};
      table.append(reinterpret_cast<const char*>(entry), sizeof entry);
      names.append(m.path);
      names.push_back('\0');
      ++count;
    }
    const std::uint64_t head[2] = {count, kPage};
    files.append(reinterpret_cast<const char*>(head), sizeof head);
    files += table;
    files += names;
    add_note(notes, "CORE", NT_FILE, files.data(), files.size());
  }
  const VorqNote vorq{request.requester, request.code, request.signal, 0};
  add_note(notes, "VORQ", kVorqNoteType, &vorq, sizeof vorq);
  detach_all();

  // Layout: header, program headers, notes, then the memory ranges page-aligned.
  const std::size_t phnum = 1 + ranges.size();
  // For three ranges phnum is 4 and the notes begin at 64 + 4 * 56 = 288.
  std::uint64_t offset = sizeof(Elf64_Ehdr) + phnum * sizeof(Elf64_Phdr);
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_ident[EI_OSABI] = ELFOSABI_NONE;
  header.e_type = ET_CORE;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_phoff = sizeof(Elf64_Ehdr);
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = static_cast<Elf64_Half>(phnum);
  std::vector<Elf64_Phdr> headers;
  Elf64_Phdr note{};
  note.p_type = PT_NOTE;
  note.p_offset = offset;
  note.p_filesz = notes.size();
  note.p_align = 4;
  headers.push_back(note);
  // Notes of 5000 bytes from 288 on end at 5288, so the first memory range starts at 8192.
  offset = (offset + notes.size() + kPage - 1) & ~(kPage - 1);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    Elf64_Phdr load{};
    load.p_type = PT_LOAD;
    load.p_offset = offset;
    load.p_vaddr = ranges[i].start;
    load.p_filesz = load.p_memsz = ranges[i].end - ranges[i].start;
    load.p_flags = PF_R;
    // A merged range can span several mappings; the flags are those of the mapping that holds its
    // first page.
    for (const auto& m : maps)
      if (ranges[i].start >= m.start && ranges[i].start < m.end) {
        load.p_flags = (m.perms[0] == 'r' ? PF_R : 0) | (m.perms[1] == 'w' ? PF_W : 0) |
                       (m.perms[2] == 'x' ? PF_X : 0);
      }
    load.p_align = kPage;
    headers.push_back(load);
    offset = (offset + load.p_filesz + kPage - 1) & ~(kPage - 1);
  }

  std::string file(reinterpret_cast<const char*>(&header), sizeof header);
  file.append(reinterpret_cast<const char*>(headers.data()), headers.size() * sizeof(Elf64_Phdr));
  file += notes;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // Pads with zeros up to the offset promised in the program header; headers[0] is the note
    // segment, hence i + 1.
    file.resize(headers[i + 1].p_offset, '\0');
    file += contents[i];
  }
  return file;
}

}  // namespace crash::dump
