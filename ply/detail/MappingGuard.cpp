#include "ply/detail/MappingGuard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace velmaris {
namespace ply {
namespace detail {

namespace {

// The handler reads the slots without a lock: a slot is published by its
// `end` (0 while free or being filled) and read with atomics only, which
// are lock-free and so safe in a signal handler.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0}; // page-rounded; 0 while the slot is not guarding
    std::atomic<bool> faulted{false};
};

constexpr int slotCount = 64;
Slot slots[slotCount];
static_assert(std::atomic<std::uintptr_t>::is_always_lock_free, "the signal handler needs lock-free atomics");

std::uintptr_t pageSize = 4096;
struct sigaction previous;
bool installed = false;

// Passes a fault that is not ours on as if this handler were not there.
void chain(int signal, siginfo_t* info, void* context)
{
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action, also for an ignored fault, which would only repeat:
    // the signal raised here is blocked until the handler returns.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void onBusError(int signal, siginfo_t* info, void* context)
{
    // Only faults the kernel reports for an address (not a signal sent by
    // a process) can be a read past the end of a truncated file.
    if (info && info->si_code > 0) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        for (Slot& slot : slots) {
            const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
            const std::uintptr_t begin = slot.begin.load(std::memory_order_relaxed);
            if (end == 0 || address < begin || address >= end)
                continue;
            const std::uintptr_t page = address & ~(pageSize - 1);
            void* zeros = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
            if (zeros == MAP_FAILED)
                break;
            slot.faulted.store(true, std::memory_order_release);
            return;
        }
    }
    chain(signal, info, context);
}

bool install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        if (size > 0)
            pageSize = static_cast<std::uintptr_t>(size);
        struct sigaction handler = {};
        handler.sa_sigaction = onBusError;
        handler.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&handler.sa_mask);
        installed = ::sigaction(SIGBUS, &handler, &previous) == 0;
    });
    return installed;
}

} // namespace

MappingGuard::MappingGuard(const void* begin, std::size_t length) : slot(-1)
{
    if (!begin || length == 0 || !install())
        return;
    for (int s = 0; s < slotCount; ++s) {
        bool expected = false;
        if (!slots[s].taken.compare_exchange_strong(expected, true))
            continue;
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(begin);
        slots[s].faulted.store(false, std::memory_order_relaxed);
        slots[s].begin.store(first, std::memory_order_relaxed);
        slots[s].end.store((first + length + pageSize - 1) & ~(pageSize - 1), std::memory_order_release);
        slot = s;
        return;
    }
}

MappingGuard::~MappingGuard()
{
    if (slot < 0)
        return;
    slots[slot].end.store(0, std::memory_order_release);
    slots[slot].taken.store(false, std::memory_order_release);
}

bool MappingGuard::faulted() const
{
    return slot >= 0 && slots[slot].faulted.load(std::memory_order_acquire);
}

} // namespace detail
} // namespace ply
} // namespace velmaris
