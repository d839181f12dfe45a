// The reference of the HEIC and AVIF benchmarks: heif-convert's decoding without its writing.
// heif-convert always writes a file, and each of its outputs is unlike ours: PNG and JPEG add an
// encoding, and Y4M skips the conversion to RGB. This does what it does before a PNG is written:
// reads the file, decodes the primary picture to interleaved 8-bit RGB (RGBA with alpha) with
// libheif's default options and threads, and lets it go.
// Usage: heif_reference FILE; the exit status is 0 when the picture decoded.
#include <libheif/heif.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  heif_context* ctx = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  heif_error err = heif_context_read_from_file(ctx, argv[1], nullptr);
  if (err.code == heif_error_Ok) err = heif_context_get_primary_image_handle(ctx, &handle);
  if (err.code == heif_error_Ok) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    heif_decoding_options* options = heif_decoding_options_alloc();
    err = heif_decode_image(handle, &image, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
    heif_decoding_options_free(options);
  }
  if (err.code != heif_error_Ok) std::fprintf(stderr, "%s\n", err.message);
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(ctx);
  return err.code == heif_error_Ok ? 0 : 1;
}
