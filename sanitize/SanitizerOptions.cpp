// The options every sanitized program of this tree starts with, also one that a test
// starts with an environment of its own: stop at the first report, and write reports
// as files into the build tree's sanitizer-reports/ folder, where `./build.sh test`
// finds any that a passing test would hide. ASAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS
// override them.

#define NOT_INSTRUMENTED __attribute__((no_sanitize("address", "undefined", "thread", "coverage")))

extern "C" NOT_INSTRUMENTED const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:log_path=" TRAWLEX_SANITIZER_REPORTS "/report";
}

extern "C" NOT_INSTRUMENTED const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:log_path=" TRAWLEX_SANITIZER_REPORTS "/report";
}

// The suppressions name only what Qt does inside its own, uninstrumented libraries.
extern "C" NOT_INSTRUMENTED const char* __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:log_path=" TRAWLEX_SANITIZER_REPORTS
           "/report:suppressions=" TRAWLEX_TSAN_SUPPRESSIONS;
}
