# Sourced by the sanitizer pass and the fuzz run: leak checking on, and the
# first finding of either sanitizer ends the program with a stack trace.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
