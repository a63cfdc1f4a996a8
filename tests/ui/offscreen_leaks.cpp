// Linked into every user-interface test program. Qt's offscreen platform
// plugin never frees the screen, cursor and integration it creates at
// start-up; those allocations are not ours, so the leak check skips exactly
// them. Telling them apart needs full stacks, hence the slow unwinder.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
