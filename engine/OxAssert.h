// Assertions on the program's own invariants.
//
// OX_ASSERT guards indices, ranges and object invariants: a broken one is a
// programming error, never the fault of a file or of the user (their input
// is checked with ordinary code and never reaches an assertion).
//
// In Debug and sanitizer builds a failed check ends the program with the
// condition's text, so the fault shows where it happens. In release builds
// it logs the condition and yields false, and the caller refuses the call
// or clamps the value: a slip somewhere must not take the user's unsaved
// work with it.
//
//     if (!OX_ASSERT(nIndex >= 0 && nIndex < total))
//         return 0;
//
// A check used as a plain statement guards only what is safe to go on
// with. Every failed check is counted on its thread, so that a save during
// whose work one failed is refused (OxSaveFile) rather than written from
// broken state. A check failing on another thread (playback, say) is only
// logged: it says nothing of the save, and one that keeps failing would
// otherwise refuse every save.
#pragma once

#if defined(NDEBUG) && !defined(FRAMELACE_ASSERT_ABORTS)
constexpr bool kOxAssertAborts = false;
#else
constexpr bool kOxAssertAborts = true;
#endif

// Reports a failed check on standard error; ends the program when
// kOxAssertAborts, else returns false.
bool oxAssertFailed(const char* condition, const char* file, int line);

// How many checks have failed on the calling thread so far. Work that runs
// on another thread for a save tells the save of its own failures (as the
// decode thread of a conversion does through its error).
unsigned oxFailedChecks();

// True when cond holds; otherwise as oxAssertFailed.
#define OX_ASSERT(cond) (static_cast<bool>(cond) || ::oxAssertFailed(#cond, __FILE__, __LINE__))
