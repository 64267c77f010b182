// A library to preload into the program: its mallopt() changes nothing, so glibc keeps its own
// mmap threshold (which grows with the buffers freed) instead of the one the program pins. With
// it, a build shows what the pinned threshold costs it:
//   LD_PRELOAD=build/bench/bench/libmallopt-ignored.so orvane
extern "C" int mallopt(int, int)
{
    return 1;
}
