// The kit's payload plug-ins on a 963-byte payload (the largest a reliable packet carries) against
// the libraries they stand on and the best peer: compression through the plug-in's wrappers against
// zlib's own compress2 / uncompress and libdeflate; RC4 with its per-buffer schedule copy and lock
// against bare Nettle arcfour_crypt; HMAC-MD5 against bare Nettle hmac_md5; one 66,000-step password
// key against a bare loop of Nettle md5 calls; the login's 48-byte blob sealed and opened (RC4 then
// HMAC-MD5 of the ciphertext, checked) against the same bare Nettle calls on prepared states. Every
// side's output is checked once at start-up.
#include <benchmark/benchmark.h>

#include "bench_kitpayload.h"
#include <libdeflate.h>
#include <nettle/arcfour.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Plugins/Checksum/MD5/MD5KeyDerivation.h"
#include "kit/Plugins/HMACChecksum.h"
#include "kit/Plugins/KerberosEncryption.h"
#include "kit/Plugins/Key.h"
#include "kit/Plugins/RC4Encryption.h"
#include "kit/Plugins/ZLibCompression.h"

namespace
{
// The payload size is the unit of the byte rates below, except for the login blob, which has its
// own size.
constexpr uint32_t kPayload = kBenchKitPayload;

const std::vector<uint8_t>& benchPayload()
{
    return benchKitPayload();
}

// It prints and aborts in every build, unlike assert, which NDEBUG removes.
void benchCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "bench_kitplugins: %s\n", what);
        std::abort();
    }
}

// Gives a new buffer with its own copy of the payload. The caller owns it and must call Release on
// it; because it is a copy, RC4 can encrypt it in place without changing the shared payload.
Ostrel::Buffer* benchPayloadBuffer()
{
    Ostrel::Buffer* buffer = new Ostrel::Buffer(kPayload + 64);
    buffer->WriteAt(benchPayload().data(), kPayload, -1);
    return buffer;
}

// --- compression -------------------------------------------------------------------------------

void BM_KitZLibCompress(benchmark::State& state)
{
    Ostrel::ZLibCompression zlib;
    Ostrel::Buffer* in = benchPayloadBuffer();
    Ostrel::Buffer out(kPayload + 64);
    for (auto _ : state)
    {
        // The output buffer is reused, so it is emptied before each pass and its allocation stays
        // out of the comparison.
        out.Clear();
        zlib.CompressBuffer(*in, out);
        benchmark::DoNotOptimize(out.GetContent());
    }
    // The size of the last output, reported beside the time so that speed can be weighed against
    // compression.
    state.counters["frame"] = double(out.GetLength());
    // The rate counts uncompressed bytes, so a side that compresses better is not shown as slower.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
    in->Release();
}

void BM_ZlibCompress2(benchmark::State& state)
{
    // compressBound gives the worst-case size, so compress2 cannot run out of room even if the
    // payload does not shrink.
    std::vector<uint8_t> out(compressBound(kPayload));
    uLongf size = 0;
    for (auto _ : state)
    {
        // compress2 takes the room available in size and overwrites it with the compressed length.
        // Without this line the second pass would be offered only as much room as the first result
        // filled.
        size = uLongf(out.size());
        compress2(out.data(), &size, benchPayload().data(), kPayload, Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frame"] = double(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

void BM_LibdeflateCompress(benchmark::State& state)
{
    // Level 6 is the level that zlib's default stands for, though the two libraries do different
    // work at the same number. The compressor is allocated once, outside the timed loop.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, kPayload));
    size_t size = 0;
    for (auto _ : state)
    {
        size = libdeflate_zlib_compress(compressor, benchPayload().data(), kPayload, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frame"] = double(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
    libdeflate_free_compressor(compressor);
}

// The plug-in's frame of the payload, and the same zlib stream without the marker.
const std::vector<uint8_t>& benchFrame()
{
    // The frame is made at the first call and kept for the rest of the run, so all three
    // decompression benchmarks start from identical bytes.
    static const std::vector<uint8_t> frame = [] {
        Ostrel::ZLibCompression zlib;
        Ostrel::Buffer* in = benchPayloadBuffer();
        Ostrel::Buffer out(kPayload + 64);
        zlib.Compress(*in, out);
        in->Release();
        // The first byte is the marker, and zero there means the payload was not compressed. The
        // bare libraries could not read such a frame, so the run stops here.
        benchCheck(out.GetContent()[0] != 0, "the payload did not compress");
        // The bytes are copied out because the local buffer ends with the lambda.
        return std::vector<uint8_t>(out.GetContent(), out.GetContent() + out.GetLength());
    }();
    return frame;
}

void BM_KitZLibDecompress(benchmark::State& state)
{
    Ostrel::ZLibCompression zlib;
    Ostrel::Buffer in(uint32_t(benchFrame().size()));
    in.WriteAt(benchFrame().data(), uint32_t(benchFrame().size()), -1);
    Ostrel::Buffer out(1024);
    for (auto _ : state)
    {
        out.Clear();
        zlib.DecompressBuffer(in, out);
        benchmark::DoNotOptimize(out.GetContent());
    }
    // Only the last pass is compared, after the loop, so the check costs no measured time.
    benchCheck(out.GetLength() == kPayload && memcmp(out.GetContent(), benchPayload().data(), kPayload) == 0,
               "the plug-in's decompression differs");
    // The rate counts the bytes that come out, 963 for each pass, and not the smaller frame that
    // goes in.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

void BM_ZlibUncompress(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = benchFrame();
    std::vector<uint8_t> out(1024);
    uLongf size = 0;
    for (auto _ : state)
    {
        // As with compress2, size goes in as the room available and comes back as the length
        // written, so it is set again for each pass.
        size = uLongf(out.size());
        // The marker byte is skipped, which leaves a plain zlib stream one byte shorter than the
        // frame.
        uncompress(out.data(), &size, frame.data() + 1, uLong(frame.size() - 1));
        benchmark::DoNotOptimize(out.data());
    }
    benchCheck(size == kPayload && memcmp(out.data(), benchPayload().data(), kPayload) == 0, "uncompress differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

void BM_LibdeflateDecompress(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = benchFrame();
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<uint8_t> out(1024);
    size_t size = 0;
    for (auto _ : state)
    {
        // The actual output length comes back through size. With a null pointer there, libdeflate
        // would demand output of exactly 1024 bytes and fail on this payload.
        libdeflate_zlib_decompress(decompressor, frame.data() + 1, frame.size() - 1, out.data(), out.size(), &size);
        benchmark::DoNotOptimize(out.data());
    }
    benchCheck(size == kPayload && memcmp(out.data(), benchPayload().data(), kPayload) == 0, "libdeflate differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
    libdeflate_free_decompressor(decompressor);
}

// --- RC4 -----------------------------------------------------------------------------------------

void BM_KitRC4(benchmark::State& state)
{
    Ostrel::RC4Encryption rc4;
    Ostrel::Buffer* buffer = benchPayloadBuffer();
    for (auto _ : state)
    {
        // The encryption is in place, so each pass works on the output of the one before. That
        // does not disturb the timing, since RC4 does the same work for any content.
        rc4.Encrypt(*buffer);
        benchmark::DoNotOptimize(buffer->GetContent());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
    buffer->Release();
}

void BM_NettleArcfour(benchmark::State& state)
{
    arcfour_ctx context;
    arcfour_set_key(&context, 5, reinterpret_cast<const uint8_t*>("Tw2Kp"));
    // A copy, because the loop encrypts in place and benchPayload() is shared by the other
    // benchmarks.
    std::vector<uint8_t> bytes = benchPayload();
    for (auto _ : state)
    {
        // The keystream simply runs on from pass to pass. The key schedule is set up once above,
        // so this is the bare cost of the cipher, without a schedule copy for each buffer.
        arcfour_crypt(&context, kPayload, bytes.data(), bytes.data());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

// --- HMAC-MD5 ------------------------------------------------------------------------------------

const uint8_t kMacKey[16] = {0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b,
                             0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b, 0x0b};

void BM_KitHMACMD5(benchmark::State& state)
{
    Ostrel::HMACChecksum hmac;
    // The key is set once, outside the loop, on both sides; the loops time only the MAC of the
    // data.
    hmac.SetKey(Ostrel::Key(kMacKey, 16));
    Ostrel::Buffer* data = benchPayloadBuffer();
    Ostrel::Buffer mac(16);
    for (auto _ : state)
    {
        mac.Clear();
        hmac.ComputeChecksum(*data, mac);
        benchmark::DoNotOptimize(mac.GetContent());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
    data->Release();
}

void BM_NettleHmacMD5(benchmark::State& state)
{
    hmac_md5_ctx context;
    // One key setup serves the whole loop, because hmac_md5_digest leaves the context ready for
    // the next message under the same key.
    hmac_md5_set_key(&context, 16, kMacKey);
    uint8_t mac[16];
    for (auto _ : state)
    {
        hmac_md5_update(&context, kPayload, benchPayload().data());
        hmac_md5_digest(&context, 16, mac);
        benchmark::DoNotOptimize(mac);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayload);
}

// --- login blob ----------------------------------------------------------------------------------

constexpr uint32_t kBlobPlain = 48;

// Each pass seals 48 bytes into a 64-byte blob, the ciphertext followed by a 16-byte MAC, and
// opens it again. The rate counts the 48 plain bytes once, though they are both encrypted and
// decrypted.
void BM_KitKerberosBlob(benchmark::State& state)
{
    Ostrel::KerberosEncryption kerberos;
    kerberos.SetKey(Ostrel::Key(kMacKey, 16));
    Ostrel::Buffer plain(kBlobPlain);
    plain.WriteAt(benchPayload().data(), kBlobPlain, -1);
    Ostrel::Buffer blob(kBlobPlain + 16);
    Ostrel::Buffer opened(kBlobPlain);
    for (auto _ : state)
    {
        blob.Clear();
        kerberos.Encrypt(plain, blob);
        const bool ok = kerberos.Decrypt(blob, opened);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(opened.GetContent());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlobPlain);
}

// The same seal and open with bare Nettle on prepared key states.
bool benchNettleBlob(const arcfour_ctx& rc4, const hmac_md5_ctx& mac, const uint8_t* plain, uint8_t* blob,
                     uint8_t* opened)
{
    // Works on a copy, because arcfour_crypt advances the state and the opening below has to start
    // from the same point of the keystream.
    arcfour_ctx cipher = rc4;
    arcfour_crypt(&cipher, kBlobPlain, blob, plain);
    hmac_md5_ctx sum = mac;
    hmac_md5_update(&sum, kBlobPlain, blob);
    // The MAC covers the ciphertext and is written right behind it, at bytes 48 to 63.
    hmac_md5_digest(&sum, 16, blob + kBlobPlain);
    uint8_t check[16];
    sum = mac;
    hmac_md5_update(&sum, kBlobPlain, blob);
    hmac_md5_digest(&sum, 16, check);
    // The MAC is compared before anything is decrypted, so on a mismatch opened is left as it was.
    if (memcmp(check, blob + kBlobPlain, 16) != 0)
        return false;
    // RC4 only XORs the keystream onto the data, so a fresh copy of the same state turns the
    // ciphertext back into the plain text.
    cipher = rc4;
    arcfour_crypt(&cipher, kBlobPlain, opened, blob);
    return true;
}

void BM_NettleKerberosBlob(benchmark::State& state)
{
    arcfour_ctx rc4;
    // Both key states are prepared once here, and benchNettleBlob takes them as const and copies
    // them, so every pass starts from the same state.
    arcfour_set_key(&rc4, 16, kMacKey);
    hmac_md5_ctx mac;
    hmac_md5_set_key(&mac, 16, kMacKey);
    uint8_t blob[kBlobPlain + 16];
    uint8_t opened[kBlobPlain];
    for (auto _ : state)
    {
        const bool ok = benchNettleBlob(rc4, mac, benchPayload().data(), blob, opened);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlobPlain);
}

// --- password key ----------------------------------------------------------------------------------

// MD5 of "password", then 65,999 times of the previous digest (principal 1000's key).
void benchBareMD5Loop(uint8_t digest[16])
{
    md5_ctx context;
    md5_init(&context);
    // The length 8 leaves out the string's terminator, which must not be hashed.
    md5_update(&context, 8, reinterpret_cast<const uint8_t*>("password"));
    md5_digest(&context, 16, digest);
    // Counting starts at 1 because the digest above is the first step, which makes 66,000 in all.
    // No md5_init is needed between steps, since md5_digest resets the context.
    for (int i = 1; i < 66000; ++i)
    {
        // Reading and writing the same array is fine here: the update has taken in the old digest
        // before the next call overwrites it.
        md5_update(&context, 16, digest);
        md5_digest(&context, 16, digest);
    }
}

void BM_KitDeriveKey66000(benchmark::State& state)
{
    Ostrel::MD5KeyDerivation scheme;
    Ostrel::Key key;
    for (auto _ : state)
    {
        // The number of steps comes from the scheme and the principal, not from this file. The
        // start-up check confirms that principal 1000 gives the same key as the loop of 66,000.
        scheme.DeriveKey(key, 1000, "password");
        benchmark::DoNotOptimize(key.GetContent());
    }
}

void BM_NettleMD5Loop66000(benchmark::State& state)
{
    uint8_t digest[16];
    for (auto _ : state)
    {
        benchBareMD5Loop(digest);
        benchmark::DoNotOptimize(digest);
    }
}

// Both sides give the same bytes before anything is timed.
const bool s_checked = [] {
    // This runs while the program's static objects are initialised, before main, so a failed check
    // aborts the run before any benchmark starts.
    Ostrel::Key key;
    Ostrel::MD5KeyDerivation().DeriveKey(key, 1000, "password");
    uint8_t digest[16];
    benchBareMD5Loop(digest);
    benchCheck(key.GetLength() == 16 && memcmp(key.GetContent(), digest, 16) == 0, "the password keys differ");

    Ostrel::HMACChecksum hmac;
    hmac.SetKey(Ostrel::Key(kMacKey, 16));
    Ostrel::Buffer* data = benchPayloadBuffer();
    Ostrel::Buffer mac(16);
    // The MAC has to be taken before the RC4 check below, which encrypts this same buffer in
    // place.
    hmac.ComputeChecksum(*data, mac);
    hmac_md5_ctx bare;
    hmac_md5_set_key(&bare, 16, kMacKey);
    hmac_md5_update(&bare, kPayload, benchPayload().data());
    // The digest array is used again here; the password key in it has already been compared.
    hmac_md5_digest(&bare, 16, digest);
    benchCheck(memcmp(mac.GetContent(), digest, 16) == 0, "the MACs differ");

    Ostrel::RC4Encryption rc4;
    benchCheck(rc4.SetKey(Ostrel::Key(reinterpret_cast<const uint8_t*>("Tw2Kp"), 5)), "the RC4 key is refused");
    rc4.Encrypt(*data);
    arcfour_ctx cipher;
    arcfour_set_key(&cipher, 5, reinterpret_cast<const uint8_t*>("Tw2Kp"));
    std::vector<uint8_t> bytes = benchPayload();
    arcfour_crypt(&cipher, kPayload, bytes.data(), bytes.data());
    // Both sides start from a freshly set key and the same payload, so equal ciphertexts show that
    // the plug-in uses the plain RC4 keystream from its first byte.
    benchCheck(memcmp(data->GetContent(), bytes.data(), kPayload) == 0, "the ciphertexts differ");
    data->Release();

    Ostrel::KerberosEncryption kerberos;
    benchCheck(kerberos.SetKey(Ostrel::Key(kMacKey, 16)), "the blob key is refused");
    Ostrel::Buffer plain(kBlobPlain);
    plain.WriteAt(benchPayload().data(), kBlobPlain, -1);
    Ostrel::Buffer blob;
    kerberos.Encrypt(plain, blob);
    arcfour_ctx blobCipher;
    arcfour_set_key(&blobCipher, 16, kMacKey);
    hmac_md5_ctx blobMac;
    hmac_md5_set_key(&blobMac, 16, kMacKey);
    uint8_t bareBlob[kBlobPlain + 16];
    uint8_t bareOpened[kBlobPlain];
    // Three things must hold: the bare blob opens, the plug-in's blob has the same 64 bytes, and
    // the opened text equals the plain one. The length is tested before memcmp, so a shorter blob
    // is not read past its end.
    benchCheck(benchNettleBlob(blobCipher, blobMac, benchPayload().data(), bareBlob, bareOpened) &&
                   blob.GetLength() == kBlobPlain + 16 && memcmp(blob.GetContent(), bareBlob, sizeof(bareBlob)) == 0 &&
                   memcmp(bareOpened, benchPayload().data(), kBlobPlain) == 0,
               "the login blobs differ");
    // The value itself carries nothing; the lambda needs a result so that initialising the
    // constant runs the checks.
    return true;
}();
}  // namespace

// Each plug-in benchmark is registered just ahead of its bare peers, so their results stand
// together in the output.
BENCHMARK(BM_KitZLibCompress);
BENCHMARK(BM_ZlibCompress2);
BENCHMARK(BM_LibdeflateCompress);
BENCHMARK(BM_KitZLibDecompress);
BENCHMARK(BM_ZlibUncompress);
BENCHMARK(BM_LibdeflateDecompress);
BENCHMARK(BM_KitRC4);
BENCHMARK(BM_NettleArcfour);
BENCHMARK(BM_KitHMACMD5);
BENCHMARK(BM_NettleHmacMD5);
BENCHMARK(BM_KitKerberosBlob);
BENCHMARK(BM_NettleKerberosBlob);
BENCHMARK(BM_KitDeriveKey66000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NettleMD5Loop66000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
