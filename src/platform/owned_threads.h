// The one owner of the program's helper threads: the worker of a wait for work, the keyring
// calls, the speech connection. Each is started here and, at exit, stopped here in one order,
// so no thread is left detached without anyone knowing of it and no object that owns a
// running thread is destroyed with the process.
//
// A thread that a stuck peer holds (a speech server or a keyring that never answers) is asked
// to stop, waited for up to its kind's bound, and then left: exit never hangs on it. The owner
// counts what it left; the process then ends without running static destructors, which such a
// thread could otherwise find half gone (see endProcess).
//
// Bodies must own everything they touch (shares of what they work on), never objects on a
// caller's stack.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace threads {

// The kinds of owned threads, in the order exit stops them.
enum class Kind { kWorker, kDownload, kKeyring, kSpeech };

// Starts `body` on a new thread of kind `kind`. `stop` (may be empty) is called at exit on the
// exiting thread to make the body return early; it must not block. Returns false, running
// nothing, once stopAll() has run or when no thread could be made.
bool start(Kind kind, std::function<void()> body, std::function<void()> stop = {});

// Exit: asks every running thread to stop (each kind in turn), waits for each up to its
// kind's bound, joins those that ended and leaves the others. Starts nothing afterwards.
// Returns how many were left.
int stopAll();

// Owned threads that have not ended yet.
int running();
// How many threads stopAll() left behind.
int leftBehind();

// Ends the process with `code` once stopAll() has left threads behind, without running the
// static destructors they could still reach; returns (doing nothing) when none was left.
void endProcessIfThreadsLeft(int code);

// The longest stopAll() waits for a thread of `kind`.
std::chrono::milliseconds exitWait(Kind kind);

// Accepts threads again after stopAll(), for a new window in the same process (tests make
// one after another).
void reopen();

}  // namespace threads
