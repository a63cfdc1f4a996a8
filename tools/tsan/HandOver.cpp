// Preloaded into every test program of a ThreadSanitizer build (tsan.sh).
//
// Qt is not instrumented: the sanitizer does not see the mutex that guards a
// thread's queue of posted events, so it does not know that what a thread
// wrote before it posted an event (a queued signal, say) comes before what
// the receiving thread does once it handles that event. This library tells
// it: every post releases one token, every event a thread handles acquires
// it first.
//
// Debian's Qt binds the calls inside its own library directly, so a post
// made inside QtCore (a queued signal's event, deleteLater) does not pass
// through QCoreApplication::postEvent's exported symbol. The hooks are
// therefore taken where the calls cross a library's border:
//   - QCoreApplication::postEvent and QMetaObject::activate (every signal our
//     code emits, the queued ones among them): before and after the real
//     call (Post below);
//   - g_main_context_wakeup, which QtCore calls after each post it makes
//     itself to wake the receiving thread's glib event loop;
//   - g_main_context_unref, which a QThread calls when it has finished (its
//     finished signal handled, the event loop going) and before it marks
//     itself finished and wakes the threads waiting for it;
//   - the event-notify callback that QtCore runs before it delivers any
//     event, in every thread (QInternal::registerCallback): the acquire;
//   - QThread::wait and QThread::isFinished answering true: the acquire.
//
// The library links neither Qt nor the sanitizer (Qt's headers give it one
// type): it finds their functions at run time, so a process without them
// (the shell, ctest, an X server a test starts) carries it harmlessly.

#include <QtCore/qdeadlinetimer.h>

#include <dlfcn.h>

namespace {

using SyncFn = void (*)(void *);

// The one token every hand-over releases and acquires.
char g_token;

SyncFn Lookup(const char *name)
{
    return reinterpret_cast<SyncFn>(dlsym(RTLD_DEFAULT, name));
}

void Release()
{
    static const SyncFn release = Lookup("__tsan_release");
    if (release)
        release(&g_token);
}

void Acquire()
{
    static const SyncFn acquire = Lookup("__tsan_acquire");
    if (acquire)
        acquire(&g_token);
}

// A post, made like one under the mutex of the receiving thread's event
// queue: it sees every post before it, and what the posting thread wrote
// before it (and the event it made) comes before every event handled
// afterwards.
template <typename Call>
void Post(const Call &call)
{
    Acquire();
    Release();
    call();
    Release();
}

template <typename Fn>
Fn Next(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// QInternal::EventNotifyCallback's callback: answers false, so the event
// goes on to its receiver.
bool BeforeEvent(void **)
{
    Acquire();
    return false;
}

__attribute__((constructor)) void RegisterEventCallback()
{
    using Register = bool (*)(int, bool (*)(void **));
    const auto registerCallback =
        reinterpret_cast<Register>(dlsym(RTLD_DEFAULT, "_ZN9QInternal16registerCallbackENS_8CallbackEPFbPPvE"));
    const int eventNotifyCallback = 0;
    if (registerCallback && Lookup("__tsan_acquire"))
        registerCallback(eventNotifyCallback, &BeforeEvent);
}

} // namespace

// The replacements carry the exported names of the functions they stand in
// for; each forwards to the real one found next in the lookup order.

void HookPostEvent(void *receiver, void *event, int priority) asm("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
void HookPostEvent(void *receiver, void *event, int priority)
{
    using Fn = void (*)(void *, void *, int);
    static const Fn real = Next<Fn>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    Post([&] { real(receiver, event, priority); });
}

void HookActivate(void *sender, const void *meta, int index, void **argv)
    asm("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
void HookActivate(void *sender, const void *meta, int index, void **argv)
{
    using Fn = void (*)(void *, const void *, int, void **);
    static const Fn real = Next<Fn>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    Post([&] { real(sender, meta, index, argv); });
}

void HookActivateIndex(void *sender, int index, void **argv) asm("_ZN11QMetaObject8activateEP7QObjectiPPv");
void HookActivateIndex(void *sender, int index, void **argv)
{
    using Fn = void (*)(void *, int, void **);
    static const Fn real = Next<Fn>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    Post([&] { real(sender, index, argv); });
}

void HookActivateOffset(void *sender, int offset, int index, void **argv)
    asm("_ZN11QMetaObject8activateEP7QObjectiiPPv");
void HookActivateOffset(void *sender, int offset, int index, void **argv)
{
    using Fn = void (*)(void *, int, int, void **);
    static const Fn real = Next<Fn>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    Post([&] { real(sender, offset, index, argv); });
}

extern "C" void g_main_context_wakeup(void *context)
{
    using Fn = void (*)(void *);
    static const Fn real = Next<Fn>("g_main_context_wakeup");
    Release();
    real(context);
}

extern "C" void g_main_context_unref(void *context)
{
    using Fn = void (*)(void *);
    static const Fn real = Next<Fn>("g_main_context_unref");
    Release();
    real(context);
}

bool HookWaitDeadline(void *thread, QDeadlineTimer deadline) asm("_ZN7QThread4waitE14QDeadlineTimer");
bool HookWaitDeadline(void *thread, QDeadlineTimer deadline)
{
    using Fn = bool (*)(void *, QDeadlineTimer);
    static const Fn real = Next<Fn>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(thread, deadline);
    if (ended)
        Acquire();
    return ended;
}

bool HookWaitMs(void *thread, unsigned long ms) asm("_ZN7QThread4waitEm");
bool HookWaitMs(void *thread, unsigned long ms)
{
    using Fn = bool (*)(void *, unsigned long);
    static const Fn real = Next<Fn>("_ZN7QThread4waitEm");
    const bool ended = real(thread, ms);
    if (ended)
        Acquire();
    return ended;
}

bool HookIsFinished(const void *thread) asm("_ZNK7QThread10isFinishedEv");
bool HookIsFinished(const void *thread)
{
    using Fn = bool (*)(const void *);
    static const Fn real = Next<Fn>("_ZNK7QThread10isFinishedEv");
    const bool finished = real(thread);
    if (finished)
        Acquire();
    return finished;
}
