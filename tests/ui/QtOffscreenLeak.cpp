// Linked into every user-interface test. Qt 5.15's offscreen platform plugin,
// on which the GUI tests run, never frees its screen object; everything the
// leak checker finds from there on is Qt's, not ours. Only that plugin's
// allocations are excused: a leak of our own still fails the test.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
