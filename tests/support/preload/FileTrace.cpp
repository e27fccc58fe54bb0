// Preloaded into the game executable (LD_PRELOAD) by the end-to-end runs
// that check which thread does what file work: every file operation the
// game, the C++ library and SDL call is written, one line each, into the
// file named by KY_FILE_TRACE:
//
//   main 4242 open-r /home/x/Documents/.../Ads/index.xml
//   worker 4250 rename /home/x/.../options.xml.kytmp~a1b2c3 -> /home/x/.../options.xml
//
// The thread is "main" when its id is the process's, else "worker"; a
// relative path is written from its folder. Each line is one write(2) on a
// file opened in append mode at load, so the lines of threads never mix.
// The C library's own inner calls (fopen's open, remove's unlink) are not
// seen: the entry point the caller used is. The close of a regular file
// says how far into it the reads and writes went ("close 4096 PATH").
//
// With KY_STALL_OPEN=TEXT (and KY_STALL_SECONDS, 20 by default), an open
// made by a thread other than the main one, of a path holding TEXT, waits
// that long first, between the lines "stall-begin PATH" and "stall-end
// PATH"; a process that ends meanwhile leaves the first without the second.
//
// KY_FAULTS holds rules for the faults of a disk, separated by ';':
//
//   KIND:TEXT:ACTION[:skip=N][:count=N][:any]
//
// KIND is open, read, write, fsync, rename, unlink, rmdir, mkdir or resolve
// (open takes fopen too; read and write take read, pread, fread, write,
// pwrite and fwrite; fsync takes fdatasync too; resolve is a host name's
// look-up, its name taken as the path); the rule meets a call of that kind
// whose path (either of a rename's) holds TEXT, made by a thread other than the main one unless
// "any" is given. The first skip calls it meets pass; then count of them
// (all, when not given) get the ACTION, before the call:
//   delay=MS  waits MS milliseconds, between "stall-begin PATH" and
//             "stall-end PATH";
//   fail=E    the call fails with errno E (ENOSPC, EIO, EROFS or a number)
//             and does nothing, after the line "fault PATH";
//   kill      the process is killed (SIGKILL) after the line "kill PATH";
//   quit      the process is asked to end (SIGTERM, which the game takes as
//             its window closed) after the line "quit PATH", and the call
//             goes on: a run ends at a chosen point of the work it traces.
// The delays of rules that meet one call add up.
//
// Built unsanitized: it only stands before the system's calls.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <csignal>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

int traceFd = -1;
const char* stallText = nullptr;
unsigned stallSeconds = 20;

enum Kind { KindOpen, KindRead, KindWrite, KindFsync, KindRename, KindUnlink, KindRmdir, KindMkdir, KindResolve, KindCount };
enum Action { Delay, Fail, Kill, Quit };

struct Rule {
    Kind kind;
    char text[512];
    Action action;
    long milliseconds;
    int error;
    long skip;
    long count; // -1: every call after the skipped ones
    bool anyThread;
    std::atomic<long> met;
};

const int kMaxRules = 16;
Rule rules[kMaxRules];
int ruleCount = 0;
bool kindRuled[KindCount];

bool onMainThread()
{
    return syscall(SYS_gettid) == getpid();
}

// The path a folder descriptor (or the working folder) stands for.
void folderOf(int dirFd, char* out, size_t size)
{
    long length;
    if (dirFd == AT_FDCWD) {
        // The system call counts the final zero.
        length = syscall(SYS_getcwd, out, size) - 1;
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
        length = syscall(SYS_readlink, link, out, size - 1);
    }
    out[length > 0 ? length : 0] = 0;
}

// An absolute form of a path given relative to dirFd.
void absolutePath(int dirFd, const char* path, char* out, size_t size)
{
    char base[4096] = "";
    if (path && path[0] != '/')
        folderOf(dirFd, base, sizeof base);
    std::snprintf(out, size, "%s%s%s", base, base[0] ? "/" : "", path ? path : "");
}

void writeLine(const char* operation, const char* path, const char* second = nullptr)
{
    if (traceFd < 0)
        return;
    const int saved = errno;
    char line[8192 + 256];
    const int n = std::snprintf(line, sizeof line, "%s %ld %s %s%s%s\n", onMainThread() ? "main" : "worker",
                                long(syscall(SYS_gettid)), operation, path, second ? " -> " : "",
                                second ? second : "");
    if (n > 0)
        syscall(SYS_write, traceFd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
    errno = saved;
}

// An operation on a path; an open (mayStall) made by a worker of a path
// holding the stall's text waits first.
void record(const char* operation, int dirFd, const char* path, bool mayStall = false)
{
    if (traceFd < 0)
        return;
    char full[4096];
    absolutePath(dirFd, path, full, sizeof full);
    writeLine(operation, full);
    if (!mayStall || !stallText || onMainThread() || !std::strstr(full, stallText))
        return;
    writeLine("stall-begin", full);
    timespec left = {time_t(stallSeconds), 0};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
    writeLine("stall-end", full);
}

void recordRename(int fromDir, const char* from, int toDir, const char* to)
{
    if (traceFd < 0)
        return;
    char a[4096], b[4096];
    absolutePath(fromDir, from, a, sizeof a);
    absolutePath(toDir, to, b, sizeof b);
    writeLine("rename", a, b);
}

void recordFd(const char* operation, int fd)
{
    if (traceFd < 0)
        return;
    char path[4096];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const long length = syscall(SYS_readlink, path, path, sizeof path - 1);
    path[length > 0 ? length : 0] = 0;
    writeLine(operation, path);
}

// A regular file's close, with its offset then.
void recordClose(int fd)
{
    struct stat info;
    if (traceFd < 0 || fd == traceFd || syscall(SYS_fstat, fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const long offset = syscall(SYS_lseek, fd, 0L, SEEK_CUR);
    char operation[48];
    std::snprintf(operation, sizeof operation, "close %ld", offset < 0 ? 0L : offset);
    recordFd(operation, fd);
}

bool parseKind(const char* word, size_t n, Kind& kind)
{
    static const char* const names[KindCount] = {"open", "read", "write", "fsync", "rename", "unlink", "rmdir", "mkdir", "resolve"};
    for (int i = 0; i < KindCount; ++i) {
        if (std::strlen(names[i]) == n && std::strncmp(names[i], word, n) == 0) {
            kind = Kind(i);
            return true;
        }
    }
    return false;
}

int parseError(const char* text)
{
    if (std::strcmp(text, "ENOSPC") == 0)
        return ENOSPC;
    if (std::strcmp(text, "EIO") == 0)
        return EIO;
    if (std::strcmp(text, "EROFS") == 0)
        return EROFS;
    if (std::strcmp(text, "EACCES") == 0)
        return EACCES;
    const int number = int(std::strtol(text, nullptr, 10));
    return number > 0 ? number : EIO;
}

// One rule, "KIND:TEXT:ACTION[:option]...", in a writable copy.
void parseRule(char* text)
{
    if (ruleCount >= kMaxRules)
        return;
    char* fields[8];
    int n = 0;
    for (char* part = text; part && n < 8;) {
        fields[n++] = part;
        char* colon = std::strchr(part, ':');
        if (colon)
            *colon++ = 0;
        part = colon;
    }
    if (n < 3)
        return;
    Rule& rule = rules[ruleCount];
    if (!parseKind(fields[0], std::strlen(fields[0]), rule.kind))
        return;
    std::snprintf(rule.text, sizeof rule.text, "%s", fields[1]);
    rule.milliseconds = 0;
    rule.error = 0;
    rule.skip = 0;
    rule.count = -1;
    rule.anyThread = false;
    rule.met.store(0);
    if (std::strncmp(fields[2], "delay=", 6) == 0) {
        rule.action = Delay;
        rule.milliseconds = std::strtol(fields[2] + 6, nullptr, 10);
    } else if (std::strncmp(fields[2], "fail=", 5) == 0) {
        rule.action = Fail;
        rule.error = parseError(fields[2] + 5);
    } else if (std::strcmp(fields[2], "kill") == 0) {
        rule.action = Kill;
    } else if (std::strcmp(fields[2], "quit") == 0) {
        rule.action = Quit;
    } else {
        return;
    }
    for (int i = 3; i < n; ++i) {
        if (std::strncmp(fields[i], "skip=", 5) == 0)
            rule.skip = std::strtol(fields[i] + 5, nullptr, 10);
        else if (std::strncmp(fields[i], "count=", 6) == 0)
            rule.count = std::strtol(fields[i] + 6, nullptr, 10);
        else if (std::strcmp(fields[i], "any") == 0)
            rule.anyThread = true;
    }
    kindRuled[rule.kind] = true;
    ++ruleCount;
}

void parseRules(const char* text)
{
    static char copy[8192];
    std::snprintf(copy, sizeof copy, "%s", text);
    for (char* rule = copy; rule && *rule;) {
        char* next = std::strchr(rule, ';');
        if (next)
            *next++ = 0;
        parseRule(rule);
        rule = next;
    }
}

void sleepMilliseconds(long milliseconds)
{
    timespec left = {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
}

// The faults the rules give a call of kind on path (and second, a
// rename's target): false, with errno set, when the call is to fail.
bool applyRules(Kind kind, const char* path, const char* second = nullptr)
{
    if (!kindRuled[kind])
        return true;
    const bool main = onMainThread();
    long delay = 0;
    for (int i = 0; i < ruleCount; ++i) {
        Rule& rule = rules[i];
        if (rule.kind != kind || (main && !rule.anyThread))
            continue;
        if (!std::strstr(path, rule.text) && !(second && std::strstr(second, rule.text)))
            continue;
        const long met = rule.met.fetch_add(1);
        if (met < rule.skip || (rule.count >= 0 && met >= rule.skip + rule.count))
            continue;
        if (rule.action == Kill) {
            writeLine("kill", path, second);
            syscall(SYS_kill, getpid(), SIGKILL);
        }
        if (rule.action == Quit) {
            writeLine("quit", path, second);
            syscall(SYS_kill, getpid(), SIGTERM);
        }
        if (rule.action == Fail) {
            writeLine("fault", path, second);
            errno = rule.error;
            return false;
        }
        delay += rule.milliseconds;
    }
    if (delay > 0) {
        writeLine("stall-begin", path, second);
        sleepMilliseconds(delay);
        writeLine("stall-end", path, second);
    }
    return true;
}

void fdPath(int fd, char* path, size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const long length = syscall(SYS_readlink, link, path, size - 1);
    path[length > 0 ? length : 0] = 0;
}

bool applyPathRules(Kind kind, int dirFd, const char* path)
{
    if (!kindRuled[kind])
        return true;
    char full[4096];
    absolutePath(dirFd, path, full, sizeof full);
    return applyRules(kind, full);
}

bool applyFdRules(Kind kind, int fd)
{
    if (!kindRuled[kind] || fd == traceFd)
        return true;
    char path[4096];
    fdPath(fd, path, sizeof path);
    return applyRules(kind, path);
}

bool applyRenameRules(int fromDir, const char* from, int toDir, const char* to)
{
    if (!kindRuled[KindRename])
        return true;
    char a[4096], b[4096];
    absolutePath(fromDir, from, a, sizeof a);
    absolutePath(toDir, to, b, sizeof b);
    return applyRules(KindRename, a, b);
}

const char* openKind(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) ? "open-w" : "open-r";
}

const char* fopenKind(const char* mode)
{
    return mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) ? "fopen-w"
                                                                                                 : "fopen-r";
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void openTrace()
{
    const char* path = std::getenv("KY_FILE_TRACE");
    if (path && *path)
        traceFd = int(syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    stallText = std::getenv("KY_STALL_OPEN");
    if (stallText && !*stallText)
        stallText = nullptr;
    if (const char* seconds = std::getenv("KY_STALL_SECONDS"))
        stallSeconds = unsigned(std::strtoul(seconds, nullptr, 10));
    if (const char* faults = std::getenv("KY_FAULTS"))
        parseRules(faults);
}

} // namespace

// A call recorded before it is made: its name, what it returns, its
// parameters and arguments, and the recording.
#define KY_TRACED(type, name, parameters, arguments, recording)                                                     \
    type name parameters                                                                                           \
    {                                                                                                              \
        static const auto real = next<type(*) parameters>(#name);                                                  \
        recording;                                                                                                 \
        return real arguments;                                                                                     \
    }

// A call the rules of KY_FAULTS may hold back or make fail (with its
// failure value) before it is made.
#define KY_FAULTED(type, name, parameters, arguments, recording, rules, failure)                                   \
    type name parameters                                                                                           \
    {                                                                                                              \
        static const auto real = next<type(*) parameters>(#name);                                                  \
        recording;                                                                                                 \
        if (!(rules))                                                                                              \
            return failure;                                                                                        \
        return real arguments;                                                                                     \
    }

// The opens take a mode only when they may create the file.
#define KY_TRACED_OPEN(name, dirParameter, dirArgument, dirFd)                                                      \
    int name(dirParameter const char* path, int flags, ...)                                                        \
    {                                                                                                              \
        mode_t mode = 0;                                                                                           \
        if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {                                               \
            va_list arguments;                                                                                     \
            va_start(arguments, flags);                                                                            \
            mode = va_arg(arguments, mode_t);                                                                      \
            va_end(arguments);                                                                                     \
        }                                                                                                          \
        static const auto real = next<int (*)(dirParameter const char*, int, ...)>(#name);                        \
        record(openKind(flags), dirFd, path, true);                                                                  \
        if (!applyPathRules(KindOpen, dirFd, path))                                                                \
            return -1;                                                                                             \
        return real(dirArgument path, flags, mode);                                                                \
    }

// The temporary-file makers fill in their template: the line names the
// file they made.
#define KY_TRACED_MAKER(name, parameters, arguments)                                                                \
    int name parameters                                                                                            \
    {                                                                                                              \
        static const auto real = next<int(*) parameters>(#name);                                                   \
        const int fd = real arguments;                                                                             \
        record("mkstemp", AT_FDCWD, pattern);                                                                      \
        return fd;                                                                                                 \
    }

#define KY_COMMA ,

extern "C" {

KY_TRACED_OPEN(open, , , AT_FDCWD)
KY_TRACED_OPEN(open64, , , AT_FDCWD)
KY_TRACED_OPEN(openat, int dirFd KY_COMMA, dirFd KY_COMMA, dirFd)
KY_TRACED_OPEN(openat64, int dirFd KY_COMMA, dirFd KY_COMMA, dirFd)
KY_TRACED(int, creat, (const char* path, mode_t mode), (path, mode), record("open-w", AT_FDCWD, path, true))
KY_TRACED(int, creat64, (const char* path, mode_t mode), (path, mode), record("open-w", AT_FDCWD, path, true))
KY_FAULTED(FILE*, fopen, (const char* path, const char* mode), (path, mode),
           record(fopenKind(mode), AT_FDCWD, path, true), applyPathRules(KindOpen, AT_FDCWD, path), nullptr)
KY_FAULTED(FILE*, fopen64, (const char* path, const char* mode), (path, mode),
           record(fopenKind(mode), AT_FDCWD, path, true), applyPathRules(KindOpen, AT_FDCWD, path), nullptr)
KY_TRACED(FILE*, freopen, (const char* path, const char* mode, FILE* stream), (path, mode, stream),
          if (path) record(fopenKind(mode), AT_FDCWD, path, true))
KY_TRACED(FILE*, freopen64, (const char* path, const char* mode, FILE* stream), (path, mode, stream),
          if (path) record(fopenKind(mode), AT_FDCWD, path, true))
KY_TRACED_MAKER(mkstemp, (char* pattern), (pattern))
KY_TRACED_MAKER(mkstemp64, (char* pattern), (pattern))
KY_TRACED_MAKER(mkostemp, (char* pattern, int flags), (pattern, flags))
KY_TRACED_MAKER(mkstemps, (char* pattern, int suffix), (pattern, suffix))
KY_TRACED_MAKER(mkostemps, (char* pattern, int suffix, int flags), (pattern, suffix, flags))

KY_FAULTED(int, renameat, (int fromDir, const char* from, int toDir, const char* to), (fromDir, from, toDir, to),
           recordRename(fromDir, from, toDir, to), applyRenameRules(fromDir, from, toDir, to), -1)
KY_FAULTED(int, rename, (const char* from, const char* to), (from, to), recordRename(AT_FDCWD, from, AT_FDCWD, to),
           applyRenameRules(AT_FDCWD, from, AT_FDCWD, to), -1)
KY_FAULTED(int, unlink, (const char* path), (path), record("unlink", AT_FDCWD, path),
           applyPathRules(KindUnlink, AT_FDCWD, path), -1)
KY_FAULTED(int, unlinkat, (int dirFd, const char* path, int flags), (dirFd, path, flags),
           record((flags & AT_REMOVEDIR) ? "rmdir" : "unlink", dirFd, path),
           applyPathRules((flags & AT_REMOVEDIR) ? KindRmdir : KindUnlink, dirFd, path), -1)
KY_FAULTED(int, remove, (const char* path), (path), record("remove", AT_FDCWD, path),
           applyPathRules(KindUnlink, AT_FDCWD, path), -1)
KY_FAULTED(int, mkdir, (const char* path, mode_t mode), (path, mode), record("mkdir", AT_FDCWD, path),
           applyPathRules(KindMkdir, AT_FDCWD, path), -1)
KY_FAULTED(int, mkdirat, (int dirFd, const char* path, mode_t mode), (dirFd, path, mode), record("mkdir", dirFd, path),
           applyPathRules(KindMkdir, dirFd, path), -1)
KY_FAULTED(int, rmdir, (const char* path), (path), record("rmdir", AT_FDCWD, path),
           applyPathRules(KindRmdir, AT_FDCWD, path), -1)
KY_FAULTED(int, getaddrinfo,
           (const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** found),
           (node, service, hints, found), writeLine("resolve", node ? node : ""),
           applyRules(KindResolve, node ? node : ""), EAI_FAIL)
KY_FAULTED(int, fsync, (int fd), (fd), recordFd("fsync", fd), applyFdRules(KindFsync, fd), -1)
KY_FAULTED(int, fdatasync, (int fd), (fd), recordFd("fdatasync", fd), applyFdRules(KindFsync, fd), -1)
KY_TRACED(int, syncfs, (int fd), (fd), recordFd("syncfs", fd))
// Reads and writes are not written into the trace (there are too many);
// only their faults are.
KY_FAULTED(ssize_t, read, (int fd, void* buffer, size_t n), (fd, buffer, n), (void)0, applyFdRules(KindRead, fd), -1)
KY_FAULTED(ssize_t, pread, (int fd, void* buffer, size_t n, off_t at), (fd, buffer, n, at), (void)0,
           applyFdRules(KindRead, fd), -1)
KY_FAULTED(ssize_t, pread64, (int fd, void* buffer, size_t n, off64_t at), (fd, buffer, n, at), (void)0,
           applyFdRules(KindRead, fd), -1)
KY_FAULTED(size_t, fread, (void* buffer, size_t size, size_t n, FILE* stream), (buffer, size, n, stream), (void)0,
           applyFdRules(KindRead, fileno(stream)), 0)
KY_FAULTED(ssize_t, write, (int fd, const void* buffer, size_t n), (fd, buffer, n), (void)0,
           applyFdRules(KindWrite, fd), -1)
KY_FAULTED(ssize_t, pwrite, (int fd, const void* buffer, size_t n, off_t at), (fd, buffer, n, at), (void)0,
           applyFdRules(KindWrite, fd), -1)
KY_FAULTED(ssize_t, pwrite64, (int fd, const void* buffer, size_t n, off64_t at), (fd, buffer, n, at), (void)0,
           applyFdRules(KindWrite, fd), -1)
KY_FAULTED(size_t, fwrite, (const void* buffer, size_t size, size_t n, FILE* stream), (buffer, size, n, stream),
           (void)0, applyFdRules(KindWrite, fileno(stream)), 0)
KY_TRACED(int, close, (int fd), (fd), recordClose(fd))
// Written bytes reach the file and read-ahead is given back first, so the
// offset is where the caller's reads and writes went.
KY_TRACED(int, fclose, (FILE* stream), (stream),
          if (stream && traceFd >= 0) { std::fflush(stream); recordClose(fileno(stream)); })
KY_TRACED(DIR*, opendir, (const char* path), (path), record("opendir", AT_FDCWD, path))
KY_TRACED(int, stat, (const char* path, struct stat* buffer), (path, buffer), record("stat", AT_FDCWD, path))
KY_TRACED(int, lstat, (const char* path, struct stat* buffer), (path, buffer), record("stat", AT_FDCWD, path))
KY_TRACED(int, stat64, (const char* path, struct stat64* buffer), (path, buffer), record("stat", AT_FDCWD, path))
KY_TRACED(int, lstat64, (const char* path, struct stat64* buffer), (path, buffer), record("stat", AT_FDCWD, path))
KY_TRACED(int, access, (const char* path, int mode), (path, mode), record("stat", AT_FDCWD, path))

} // extern "C"
