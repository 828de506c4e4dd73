// jemalloc reads this when it starts, before main. Its defaults (four arenas
// per core, deep per-thread caches) are made for servers: here a dozen
// threads sit idle most of the time, each holding an arena's slabs and a full
// cache. Eight arenas still keep the link's threads and the main thread apart
// under a flood, and caches of half the depth still take its frees in batches.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:8,lg_tcache_nslots_mul:-1";
}
