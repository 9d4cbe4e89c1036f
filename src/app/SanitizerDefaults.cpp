// Under AddressSanitizer: the launcher ends by quitting the process with its forms
// discarded, so what Qt still holds at that moment is not a leak worth reporting.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
