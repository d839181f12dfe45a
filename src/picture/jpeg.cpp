#include "picture/jpeg.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/exif.h"
#include "picture/limits.h"
#include "picture/resample.h"
#include "picture/rows.h"

namespace picture {
namespace {

constexpr std::uint64_t kThrottleMs = 500;
// Our own code in msg_code: the progress callback raised, the decoding was abandoned.
constexpr int kCallbackFailed = -1;
// No camera or encoder writes more scans; thousands of them keep the decoder busy for seconds
// each thousand, as libjpeg-turbo warns for untrusted files.
constexpr int kMaxScans = 1000;
// Rows decoded at a time when they do not go straight to their place.
constexpr JDIMENSION kBatch = 16;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

struct Monitor {
  jpeg_progress_mgr pub;
  const Progress* report = nullptr;
  const Clock* clock = nullptr;
  bool started = false;
  std::uint64_t last_time = 0;
  std::uint8_t last_percent = 0;
  std::exception_ptr failure;
};

// Why the limits (limits.h) refused a picture, for the caller to raise once libjpeg is done.
enum class Refusal { None, Size, Memory };

// Everything that the jumping function touches lives here, outside its frame.
struct Job {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Monitor monitor;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::uint64_t max_pixels = 0;
  Fit fit;
  bool header_only = false;
  bool failed = false;
  Refusal refused = Refusal::None;
  JpegSize header;
  Pixels pixels;
  Block<std::uint32_t> rows;  // decoded rows on their way to a turned place or to the shrinking
  Resampler shrink;
};

void error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void ignore_warning(j_common_ptr, int) {}
void ignore_output(j_common_ptr) {}

std::uint8_t percent_done(const jpeg_progress_mgr& p) {
  if (p.total_passes <= 0 || p.pass_limit <= 0) return 0;
  const long long done = static_cast<long long>(p.completed_passes) * p.pass_limit + p.pass_counter;
  const long long all = static_cast<long long>(p.total_passes) * p.pass_limit;
  return static_cast<std::uint8_t>(std::clamp(done * 100 / all, 0LL, 100LL));
}

// A file of more than kMaxScans scans fails as one of a bad progression. The first step only
// starts the clock; then a report at most every 500 ms, and only when the percentage moved. A raising callback abandons
// the decoding; the error is rethrown afterwards.
void on_progress(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    ERREXIT4(cinfo, JERR_BAD_PROGRESSION, 0, 0, 0, 0);
  auto* m = reinterpret_cast<Monitor*>(cinfo->progress);
  bool raised = false;
  try {
    const std::uint64_t now = *m->clock ? (*m->clock)() : steady_ms();
    if (!m->started) {
      m->started = true;
      m->last_time = now;
    } else if (now >= m->last_time + kThrottleMs) {
      const std::uint8_t percent = percent_done(m->pub);
      if (percent != m->last_percent) {
        m->last_percent = percent;
        m->last_time = now;
        if (*m->report) (*m->report)(Stage::Running, percent);
      }
    }
  } catch (...) {
    m->failure = std::current_exception();
    raised = true;
  }
  if (raised) {
    cinfo->err->msg_code = kCallbackFailed;
    (*cinfo->err->error_exit)(cinfo);
  }
}

// Rows decoded as CMYK into the destination, turned into RGB in place. Files with an Adobe marker
// (Photoshop and most print tools) store the inks inverted.
void cmyk_to_rgb(std::uint32_t* row, std::size_t width, bool inverted) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(row);
  for (std::size_t x = 0; x < width; ++x, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    row[x] = kOpaqueBlack | (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 | (y * k + 127) / 255;
  }
}

// Bytes of libjpeg's whole-picture coefficient buffer, which a file of several scans (every
// progressive file) needs besides the pixels: 2 bytes per sample, rounded up to whole blocks.
std::uint64_t whole_picture_buffer(const jpeg_decompress_struct& c) {
  if (!c.progressive_mode && c.comps_in_scan >= c.num_components) return 0;
  std::uint64_t bytes = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const jpeg_component_info& comp = c.comp_info[i];
    const std::uint64_t h = comp.h_samp_factor, v = comp.v_samp_factor;
    bytes += (comp.width_in_blocks + h - 1) / h * h * ((comp.height_in_blocks + v - 1) / v * v) * sizeof(JBLOCK);
  }
  return bytes;
}

// The rows are decoded straight into this buffer; nullptr when there is no memory.
std::uint32_t* adopt_pixels(Pixels& pixels, JDIMENSION width, JDIMENSION height) {
  pixels.data = try_make_block<std::uint32_t>(std::size_t{width} * height);
  if (!pixels.data) return nullptr;
  pixels.width = static_cast<int>(width);
  pixels.height = static_cast<int>(height);
  return pixels.data.get();
}

// The orientation and the day taken of the first APP1 marker that holds an EXIF block; the size
// becomes upright.
void read_exif(JpegSize& size, j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0", 6) != 0) continue;
    size.orientation = exif_orientation(m->data, m->data_length);
    size.taken = exif_date_taken(m->data, m->data_length);
    break;
  }
  if (turns_sideways(size.orientation)) std::swap(size.width, size.height);
}

void read_batch(j_decompress_ptr cinfo, JSAMPROW* rows, JDIMENSION n) {
  for (JDIMENSION got = 0; got < n;) {
    const JDIMENSION more = jpeg_read_scanlines(cinfo, rows + got, n - got);
    if (more == 0) ERREXIT(cinfo, JERR_CANT_SUSPEND);  // the memory source never suspends
    got += more;
  }
}

// Decodes every row straight into its upright place. A row that stays a row (orientations 1 to 4)
// is decoded into its final row and reversed there when mirrored; rows that become columns pass
// through a small batch of rows, so no second full-size buffer is needed.
void read_rows(Job* job, std::uint32_t* out) {
  j_decompress_ptr cinfo = &job->cinfo;
  const std::ptrdiff_t width = cinfo->output_width, height = cinfo->output_height;
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  const bool inverted = cinfo->saw_Adobe_marker;
  const Placement to = placement(job->header.orientation, width, height);
  const bool row_stays_row = to.step_x == 1 || to.step_x == -1;
  std::uint32_t* batch = nullptr;
  if (!row_stays_row) {
    job->rows = try_make_block<std::uint32_t>(std::size_t{kBatch} * static_cast<std::size_t>(width));
    if (!job->rows) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    batch = job->rows.get();
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[kBatch];
    const JDIMENSION first = cinfo->output_scanline;
    const JDIMENSION n = std::min(kBatch, cinfo->output_height - first);
    for (JDIMENSION i = 0; i < n; ++i) {
      std::uint32_t* row =
          batch ? batch + i * width : out + to.origin + (first + i) * to.step_y - (to.step_x < 0 ? width - 1 : 0);
      rows[i] = reinterpret_cast<JSAMPROW>(row);
    }
    read_batch(cinfo, rows, n);
    for (JDIMENSION i = 0; i < n; ++i) {
      auto* row = reinterpret_cast<std::uint32_t*>(rows[i]);
      if (cmyk) cmyk_to_rgb(row, static_cast<std::size_t>(width), inverted);
      if (row_stays_row && to.step_x < 0) std::reverse(row, row + width);  // decoded forwards
    }
    if (!batch) continue;
    // Each stored column of the batch becomes a run of n neighbouring pixels of one upright row.
    for (std::ptrdiff_t x = 0; x < width; ++x) {
      std::uint32_t* dst = out + to.origin + x * to.step_x + std::ptrdiff_t{first} * to.step_y;
      for (JDIMENSION i = 0; i < n; ++i) dst[std::ptrdiff_t{i} * to.step_y] = batch[i * width + x];
    }
  }
  job->rows = {};
}

// The shown size as the picture is stored.
Size stored_size(const JpegSize& header) {
  const Size s = header.shown;
  return turns_sideways(header.orientation) ? Size{s.height, s.width} : s;
}

// Sets the smallest of libjpeg's scales M/8 whose output is not below the stored shown size.
void choose_scale(j_decompress_ptr cinfo, Size stored) {
  for (unsigned m = 1; m <= 8; ++m) {
    cinfo->scale_num = m;
    cinfo->scale_denom = 8;
    jpeg_calc_output_dimensions(cinfo);
    if (cinfo->output_width >= static_cast<JDIMENSION>(stored.width) &&
        cinfo->output_height >= static_cast<JDIMENSION>(stored.height))
      return;
  }
}

// When libjpeg's scale does not give the shown size itself, the rest is shrunk.
bool shrinks(j_decompress_ptr cinfo, Size stored) {
  return cinfo->output_width != static_cast<JDIMENSION>(stored.width) ||
         cinfo->output_height != static_cast<JDIMENSION>(stored.height);
}

// What the decoding allocates: the shown pixels, libjpeg's coefficient buffer (at full size even
// when scaled), and when shrinking a batch of decoded rows and the shrinking's rows. The scale is
// chosen already when the picture is shown smaller.
std::uint64_t allocated_bytes(j_decompress_ptr cinfo, const JpegSize& header) {
  const Size shown = header.shown;
  const std::uint64_t bytes =
      std::uint64_t{4} * static_cast<std::uint64_t>(shown.width) * static_cast<std::uint64_t>(shown.height) +
      whole_picture_buffer(*cinfo);
  if (shown == Size{header.width, header.height}) return bytes;
  const Size stored = stored_size(header);
  if (!shrinks(cinfo, stored)) return bytes;
  return bytes + std::uint64_t{kBatch} * cinfo->output_width * sizeof(std::uint32_t) +
         Resampler::bytes_needed(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                                 stored.width, stored.height);
}

// Decodes a batch of rows at a time at libjpeg's scale and shrinks them further. Each output row of
// the stored picture goes straight to its upright place, a column for orientations 5 to 8.
void shrink_rows(Job* job, std::uint32_t* out) {
  j_decompress_ptr cinfo = &job->cinfo;
  const JDIMENSION width = cinfo->output_width;
  const bool cmyk = cinfo->out_color_space == JCS_CMYK;
  const bool inverted = cinfo->saw_Adobe_marker;
  const Size stored = stored_size(job->header);
  const Placement to = placement(job->header.orientation, stored.width, stored.height);
  job->rows = try_make_block<std::uint32_t>(std::size_t{kBatch} * width);
  if (!job->rows ||
      !job->shrink.start(static_cast<int>(width), static_cast<int>(cinfo->output_height), stored.width, stored.height))
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  std::uint32_t* batch = job->rows.get();
  const auto place = [out, to, stored](int y, const std::uint32_t* row) {
    std::uint32_t* dst = out + to.origin + y * to.step_y;
    if (to.step_x == 1) {
      std::memcpy(dst, row, static_cast<std::size_t>(stored.width) * sizeof(std::uint32_t));
      return;
    }
    for (std::ptrdiff_t x = 0; x < stored.width; ++x) dst[x * to.step_x] = row[x];
  };
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[kBatch];
    const JDIMENSION n = std::min(kBatch, cinfo->output_height - cinfo->output_scanline);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(batch + std::size_t{i} * width);
    read_batch(cinfo, rows, n);
    for (JDIMENSION i = 0; i < n; ++i) {
      std::uint32_t* row = batch + std::size_t{i} * width;
      if (cmyk) cmyk_to_rgb(row, width, inverted);
      job->shrink.push(row, place);
    }
  }
  job->rows = {};
}

// Returns normally or through the jump, libjpeg's state destroyed either way. Its own locals need
// no destructors, so the jump skips nothing.
void run(Job* job) {
  j_decompress_ptr cinfo = &job->cinfo;
  cinfo->err = jpeg_std_error(&job->err.pub);
  job->err.pub.error_exit = error_exit;
  job->err.pub.emit_message = ignore_warning;
  job->err.pub.output_message = ignore_output;
  if (setjmp(job->err.jump)) {
    job->failed = true;
    jpeg_destroy_decompress(cinfo);
    return;
  }
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  job->header.width = static_cast<int>(cinfo->image_width);
  job->header.height = static_cast<int>(cinfo->image_height);
  if (!within_size_limits(cinfo->image_width, cinfo->image_height, job->max_pixels)) {
    job->refused = Refusal::Size;
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, static_cast<int>(cinfo->image_width));
  }
  read_exif(job->header, cinfo);
  job->header.shown = shown_size(job->header.width, job->header.height, job->fit);
  if (job->header.shown != Size{job->header.width, job->header.height}) choose_scale(cinfo, stored_size(job->header));
  if (!fits_in_memory(allocated_bytes(cinfo, job->header))) {
    job->refused = Refusal::Memory;
    ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, static_cast<int>(cinfo->image_width));
  }
  if (job->header_only) {
    jpeg_destroy_decompress(cinfo);
    return;
  }

  const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
  // BGRA rather than BGRX: only the former promises 0xFF in the fourth byte.
  cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  // Bounds the whole-picture buffers of progressive files to what a picture within the limit needs.
  cinfo->mem->max_memory_to_use =
      static_cast<long>(std::min<std::uint64_t>(job->max_pixels * 8 + (16 << 20), 1L << 40));
  cinfo->progress = &job->monitor.pub;
  jpeg_start_decompress(cinfo);

  // The upright size: the header was turned when it was read.
  const Size shown = job->header.shown;
  std::uint32_t* out =
      adopt_pixels(job->pixels, static_cast<JDIMENSION>(shown.width), static_cast<JDIMENSION>(shown.height));
  if (!out) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  if (shrinks(cinfo, stored_size(job->header)))
    shrink_rows(job, out);
  else
    read_rows(job, out);
  // All rows are in; what follows the last scan does not matter.
  jpeg_destroy_decompress(cinfo);
}

constexpr const char* kName = "JPEG";

// A failed job's report: the limits' refusal, or libjpeg's own message number.
[[noreturn]] void raise_failure(const Job& job) {
  if (job.refused == Refusal::Size) {
    // As stored: the refusal comes before the sides are turned upright.
    refuse_size(kName, static_cast<std::uint64_t>(job.header.width), static_cast<std::uint64_t>(job.header.height));
  }
  if (job.refused == Refusal::Memory) refuse_memory(kName);
  throw base::Error(base::sj("JPEG ｴﾗｰ #") + std::to_string(job.err.pub.msg_code));
}

std::unique_ptr<Job> make_job(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit) {
  auto job = std::make_unique<Job>();
  job->data = data;
  job->size = size;
  job->max_pixels = max_pixels;
  job->fit = fit;
  return job;
}

}  // namespace

JpegSize read_jpeg_header(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit) {
  auto job = make_job(data, size, max_pixels, fit);
  job->header_only = true;
  run(job.get());
  if (job->failed) raise_failure(*job);
  return job->header;
}

Pixels decode_jpeg(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit,
                   const Progress& progress, const Clock& clock) {
  auto job = make_job(data, size, max_pixels, fit);
  job->monitor.pub.progress_monitor = on_progress;
  job->monitor.report = &progress;
  job->monitor.clock = &clock;
  if (progress) progress(Stage::Starting, 0);
  run(job.get());
  if (progress) progress(Stage::Ending, job->failed ? 0 : 100);
  if (job->monitor.failure) std::rethrow_exception(job->monitor.failure);
  if (job->failed) raise_failure(*job);
  return std::move(job->pixels);
}

}  // namespace picture
