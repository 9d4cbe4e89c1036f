// Under AddressSanitizer: the widget tests leave Qt's own event and window allocations
// until exit, where the leak checker cannot tell them from ours (Qt has no frame
// pointers to match a suppression on); memory errors are still caught.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
