#include "image/io/formats/codec_stream_clients.h"

#include <cstring>

namespace omb {

namespace {

constexpr size_t kJpegBufferSize = 4096;

struct JpegSource {
    jpeg_source_mgr pub;
    JpegStreamClient* client;
    JOCTET* buffer;
    bool startOfFile;
};

struct JpegDestination {
    jpeg_destination_mgr pub;
    JpegStreamClient* client;
    JOCTET* buffer;
};

void initSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = true; }

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
    size_t count = 0;
    if (!src->client->read(src->buffer, kJpegBufferSize, count)) ERREXIT(cinfo, JERR_FILE_READ);
    if (count == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        count = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = count;
    src->startOfFile = false;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long n) {
    if (n <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    while (n > static_cast<long>(src->bytes_in_buffer)) {
        n -= static_cast<long>(src->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<size_t>(n);
}

void termSource(j_decompress_ptr) {}

void initDestination(j_compress_ptr cinfo) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferSize));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    if (!dest->client->write(dest->buffer, kJpegBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    const size_t pending = kJpegBufferSize - dest->pub.free_in_buffer;
    if (pending > 0 && !dest->client->write(dest->buffer, pending)) ERREXIT(cinfo, JERR_FILE_WRITE);
    if (!dest->client->flush()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

PngStreamClient* pngClient(png_structp png) { return static_cast<PngStreamClient*>(png_get_io_ptr(png)); }

// Runs op on the client's stream from a libpng callback: a missing or failed
// stream, or an exception (kept by the client), fails the call with the text.
template <class Stream, class Op>
void pngStreamCall(png_structp png, Stream* stream, const char* error, Op op) {
    bool failed = stream == nullptr;
    if (!failed) {
        try {
            op(*stream);
            failed = stream->fail() || stream->bad();
        } catch (...) {
            pngClient(png)->capture(std::current_exception());
            failed = true;
        }
    }
    if (failed) png_error(png, error);
}

void pngReadData(png_structp png, png_bytep buffer, size_t n) {
    pngStreamCall(png, pngClient(png)->input(), "read error", [&](std::istream& in) {
        in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(n));
    });
}

void pngWriteData(png_structp png, png_bytep data, size_t n) {
    pngStreamCall(png, pngClient(png)->output(), "write error", [&](std::ostream& out) {
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
    });
}

void pngFlushData(png_structp png) {
    pngStreamCall(png, pngClient(png)->output(), "flush error", [](std::ostream& out) { out.flush(); });
}

} // namespace

void JpegStreamClient::bindInput(std::istream& stream) {
    input_ = &stream;
    output_ = nullptr;
    try {
        start_ = stream.tellg();
    } catch (...) {
        start_ = 0;
    }
}

void JpegStreamClient::bindOutput(std::ostream& stream) {
    output_ = &stream;
    input_ = nullptr;
    try {
        start_ = stream.tellp();
    } catch (...) {
        start_ = 0;
    }
}

void JpegStreamClient::unbind() {
    start_ = 0;
    input_ = nullptr;
    output_ = nullptr;
}

void JpegStreamClient::capture(std::exception_ptr e) {
    if (!captured_) captured_ = e;
}

template <class Op>
bool JpegStreamClient::guarded(Op op) {
    try {
        return op();
    } catch (...) {
        capture(std::current_exception());
        return false;
    }
}

bool JpegStreamClient::read(void* buffer, size_t n, size_t& count) {
    count = 0;
    if (!input_) return false;
    return guarded([&] {
        input_->read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
        count = static_cast<size_t>(input_->gcount());
        return !input_->bad();
    });
}

bool JpegStreamClient::write(const void* data, size_t n) {
    if (!output_) return false;
    return guarded([&] {
        output_->write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
        return !output_->bad();
    });
}

bool JpegStreamClient::flush() {
    if (!output_) return false;
    return guarded([&] {
        output_->flush();
        return !output_->bad();
    });
}

void JpegStreamClient::rethrowCaptured() const {
    if (captured_) std::rethrow_exception(captured_);
}

void JpegStreamClient::attachSource(j_decompress_ptr cinfo) {
    if (cinfo->src == nullptr) {
        JpegSource* src = static_cast<JpegSource*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSource) + kJpegBufferSize));
        src->buffer = reinterpret_cast<JOCTET*>(src + 1);
        cinfo->src = &src->pub;
    }
    JpegSource* src = reinterpret_cast<JpegSource*>(cinfo->src);
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->client = this;
    src->startOfFile = true;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
}

void JpegStreamClient::attachDestination(j_compress_ptr cinfo) {
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegDestination)));
    }
    JpegDestination* dest = reinterpret_cast<JpegDestination*>(cinfo->dest);
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutputBuffer;
    dest->pub.term_destination = termDestination;
    dest->client = this;
    dest->buffer = nullptr;
}

jpeg_error_mgr* initJpegErrorManager(JpegErrorManager& manager) {
    jpeg_error_mgr* err = jpeg_std_error(&manager.pub);
    err->error_exit = jpegErrorExit;
    return err;
}

void jpegErrorExit(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fprintf(stderr, "libjpeg error: %s\n", text);
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

void PngStreamClient::unbindAndRethrow() {
    start_ = 0;
    input_ = nullptr;
    output_ = nullptr;
    if (captured_) {
        std::exception_ptr e = captured_;
        captured_ = nullptr;
        std::rethrow_exception(e);
    }
}

void PngStreamClient::release() {
    start_ = 0;
    input_ = nullptr;
    output_ = nullptr;
    captured_ = nullptr;
}

void PngStreamClient::bindInput(std::istream& stream) {
    unbindAndRethrow();
    input_ = &stream;
    start_ = stream.tellg();
}

void PngStreamClient::bindOutput(std::ostream& stream) {
    unbindAndRethrow();
    output_ = &stream;
    start_ = stream.tellp();
}

void PngStreamClient::attachReader(png_structp png) { png_set_read_fn(png, this, pngReadData); }

void PngStreamClient::attachWriter(png_structp png) { png_set_write_fn(png, this, pngWriteData, pngFlushData); }

void printLibpngError(const char* text) { std::fprintf(stderr, "libpng error: %s\n", text); }

uint64_t streamBytesFrom(std::istream& stream, std::streampos from) {
    if (stream.bad() || from < 0) return 0;
    const std::ios::iostate state = stream.rdstate();
    uint64_t bytes = 0;
    try {
        stream.clear();
        const std::streampos here = stream.tellg();
        if (here >= 0 && stream.seekg(0, std::ios::end)) {
            const std::streampos end = stream.tellg();
            if (end > from) bytes = static_cast<uint64_t>(end - from);
        }
        stream.clear();
        if (here >= 0) stream.seekg(here);
    } catch (const std::exception&) {
        bytes = 0;
    }
    try {
        stream.clear(state);
    } catch (const std::exception&) {
    }
    return bytes;
}

bool decodedSizeFitsStream(std::istream& stream, std::streampos from, uint64_t decodedBytes, uint64_t maxExpansion,
                           const char* format) {
    const uint64_t bytes = streamBytesFrom(stream, from);
    if (bytes == 0 || decodedBytes / maxExpansion <= bytes) return true;
    std::fprintf(stderr, "Invalid %s: %llu bytes cannot hold an image of %llu bytes\n", format,
                 static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(decodedBytes));
    return false;
}

void pngErrorHandler(png_structp png, png_const_charp message) {
    printLibpngError(message);
    png_longjmp(png, 1);
}

} // namespace omb
