// Linked into every test, fuzz target and our host, so a sanitizer run gives
// the same verdict from ctest, from scripts/test.sh and by hand.
//
// Cairo, fontconfig, GLib and librsvg keep process-wide caches that they never
// free; OpenSSL keeps an error queue per thread that has called it (904 bytes),
// freed only when that thread ends. Those are not our leaks.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libcairo\n"
           "leak:libfontconfig\n"
           "leak:libglib\n"
           "leak:libgobject\n"
           "leak:librsvg\n"
           "leak:libpango\n"
           "leak:libcrypto\n";
}
