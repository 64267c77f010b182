// A library to preload into the program: its mallopt() changes nothing, so glibc keeps its own
// mmap threshold (which grows with the buffers freed) and its heaps per thread instead of the
// settings the program makes. With it, a build shows what those settings cost it:
//   LD_PRELOAD=build/bench/bench/libmallopt-ignored.so orvane
extern "C" int mallopt(int, int)
{
    return 1;
}
