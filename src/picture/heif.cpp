#include "picture/heif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/exif.h"
#include "picture/limits.h"
#include "picture/rows.h"

namespace picture {

namespace {

// AVIF writers put their brand first; every other brand reads as the container's name.
std::string format_name(Source& file) {
  const unsigned char* brand = file.fetch(8, 4);
  const bool avif = brand && (std::memcmp(brand, "avif", 4) == 0 || std::memcmp(brand, "avis", 4) == 0);
  return avif ? "AVIF" : "HEIF";
}

class Failure {
 public:
  explicit Failure(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  [[noreturn]] void operator()(const std::string& reason) const {
    std::string message = name_;
    message.append(base::sj(" ｴﾗｰ: ")).append(reason);
    throw base::Error(message);
  }
  void check(const heif_error& error) const {
    if (error.code == heif_error_Ok) return;
    std::string reason = error.message ? error.message : "unknown error";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    (*this)(reason);
  }

 private:
  std::string name_;
};

// The codec plugins are registered once and kept for the whole run.
void initialise() {
  static const bool done = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)done;
}

std::uint64_t big_endian(const unsigned char* p, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

constexpr std::uint64_t fourcc(const char (&s)[5]) {
  return std::uint64_t{static_cast<unsigned char>(s[0])} << 24 | std::uint64_t{static_cast<unsigned char>(s[1])} << 16 |
         std::uint64_t{static_cast<unsigned char>(s[2])} << 8 | static_cast<unsigned char>(s[3]);
}

// libheif's reader over the file: it copies what it reads into buffers of its own, and keeps the
// reader for the coded data it reads while decoding.
struct Reader {
  Source& file;
  std::uint64_t at = 0;
};

Reader& reader(void* user) { return *static_cast<Reader*>(user); }

std::int64_t reader_position(void* user) { return static_cast<std::int64_t>(reader(user).at); }

int reader_read(void* into, std::size_t size, void* user) {
  Reader& r = reader(user);
  const std::size_t got = r.file.copy(r.at, static_cast<unsigned char*>(into), size);
  r.at += got;
  return got == size ? 0 : -1;
}

int reader_seek(std::int64_t position, void* user) {
  Reader& r = reader(user);
  if (position < 0 || static_cast<std::uint64_t>(position) > r.file.size()) return -1;
  r.at = static_cast<std::uint64_t>(position);
  return 0;
}

heif_reader_grow_status reader_wait_for_file_size(std::int64_t target_size, void* user) {
  return target_size < 0 || static_cast<std::uint64_t>(target_size) > reader(user).file.size()
             ? heif_reader_grow_status_size_beyond_eof
             : heif_reader_grow_status_size_reached;
}

constexpr heif_reader kReader = {1, reader_position, reader_read, reader_seek, reader_wait_for_file_size};

// A part of the "meta" box read in memory: [begin, end).
struct Span {
  std::size_t begin = 0, end = 0;
};

// Big-endian fields of one box, read in order; reading past the end sets bad.
struct Fields {
  const unsigned char* data;
  std::size_t at, end;
  bool bad = false;
  std::uint64_t take(std::size_t bytes) {
    if (bad || bytes > 8 || end - at < bytes) {
      bad = true;
      return 0;
    }
    at += bytes;
    return big_endian(data + at - bytes, bytes);
  }
};

// Calls f(type, body) for each box inside span, up to the first malformed one.
template <class F>
void each_box(const unsigned char* data, Span span, F f) {
  std::size_t at = span.begin;
  while (span.end - at >= 8) {
    std::uint64_t size = big_endian(data + at, 4);
    std::size_t header = 8;
    if (size == 1) {
      if (span.end - at < 16) return;
      size = big_endian(data + at + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = span.end - at;
    }
    if (size < header || size > span.end - at) return;
    f(std::string_view(reinterpret_cast<const char*>(data + at + 4), 4), Span{at + header, at + size});
    at += size;
  }
}

// The first box of a type inside span.
std::optional<Span> find_box(const unsigned char* data, Span span, std::string_view type) {
  std::optional<Span> found;
  each_box(data, span, [&](std::string_view t, Span body) {
    if (!found && t == type) found = body;
  });
  return found;
}

// What a codec may add to a side when it codes whole blocks.
constexpr std::uint64_t kCodedPadding = 64;

// The body of the file's first top-level box of a type, as file offsets; nullopt for none before
// the first malformed box.
struct Place {
  std::uint64_t begin = 0, end = 0;
};
std::optional<Place> find_top_level_box(Source& file, std::string_view type) {
  const std::uint64_t end = file.size();
  for (std::uint64_t at = 0; end - at >= 8;) {
    unsigned char head[16];
    const std::size_t got = file.copy(at, head, static_cast<std::size_t>(std::min<std::uint64_t>(16, end - at)));
    if (got < 8) return std::nullopt;
    std::uint64_t size = big_endian(head, 4);
    std::uint64_t header = 8;
    if (size == 1) {
      if (got < 16) return std::nullopt;
      size = big_endian(head + 8, 8);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header || size > end - at) return std::nullopt;
    if (std::string_view(reinterpret_cast<const char*>(head + 4), 4) == type) return Place{at + header, at + size};
    at += size;
  }
  return std::nullopt;
}

// The largest side any picture of the file declares ("ispe"), 0 for none; meta_children: the
// children of the "meta" box in data.
std::uint64_t largest_declared_side(const unsigned char* data, Span meta_children) {
  std::uint64_t side = 0;
  const std::optional<Span> iprp = find_box(data, meta_children, "iprp");
  const std::optional<Span> ipco = iprp ? find_box(data, *iprp, "ipco") : std::nullopt;
  if (!ipco) return side;
  each_box(data, *ipco, [&](std::string_view type, Span body) {
    Fields ispe{data, body.begin, body.end};
    ispe.take(4);
    const std::uint64_t width = ispe.take(4), height = ispe.take(4);
    if (type == "ispe" && !ispe.bad) side = std::max({side, width, height});
  });
  return side;
}

// The items libheif decodes for the primary picture ("pitm"): itself, its auxiliary pictures
// (alpha or depth, "auxl" references to it), and, through the derived-picture references ("dimg"
// of "iref"), the items each of these is put together from. Empty without a primary picture.
std::vector<std::uint64_t> primary_and_its_parts(const unsigned char* data, Span meta_children) {
  std::vector<std::uint64_t> items;
  const std::optional<Span> pitm = find_box(data, meta_children, "pitm");
  if (!pitm) return items;
  Fields primary{data, pitm->begin, pitm->end};
  const std::uint64_t pitm_version = primary.take(1);
  primary.take(3);
  const std::uint64_t id = primary.take(pitm_version == 0 ? 2 : 4);
  if (primary.bad) return items;
  items.push_back(id);
  const std::optional<Span> iref = find_box(data, meta_children, "iref");
  if (!iref || iref->end - iref->begin < 4) return items;
  const std::size_t id_size = data[iref->begin] == 0 ? 2 : 4;
  struct Reference {
    bool auxiliary;
    std::uint64_t from, to;
  };
  std::vector<Reference> refs;
  each_box(data, {iref->begin + 4, iref->end}, [&](std::string_view type, Span body) {
    if (type != "dimg" && type != "auxl") return;
    Fields ref{data, body.begin, body.end};
    const std::uint64_t from = ref.take(id_size);
    const std::uint64_t count = ref.take(2);
    for (std::uint64_t i = 0; i < count && !ref.bad; ++i) {
      const std::uint64_t to = ref.take(id_size);
      if (!ref.bad) refs.push_back({type == "auxl", from, to});
    }
  });
  // Breadth first; each item once, so a loop of references ends.
  const auto add = [&items](std::uint64_t item) {
    if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  };
  // Indexed, as the list grows while it is walked.
  for (std::size_t next = 0; next < items.size();) {
    const std::uint64_t item = items[next++];
    for (const Reference& r : refs) {
      if (!r.auxiliary && r.from == item) add(r.to);
      if (r.auxiliary && r.to == item) add(r.from);
    }
  }
  return items;
}

// The canvases of the derived pictures ("grid" and "iovl") the primary picture is made of, as
// their own data gives them: libheif allocates them at that size, which it never compares with
// the size the picture declares. Derived pictures the primary one is not made of are never
// decoded (all count when the file names no primary picture). nullopt when the data of one cannot be read whole from
// where it should be (libheif reads past an "idat" box, for one).
struct Canvas {
  std::uint64_t width = 0, height = 0;
};
std::optional<std::vector<Canvas>> derived_canvases(Source& file, const unsigned char* data, Span children) {
  std::vector<Canvas> canvases;
  const std::optional<Span> iinf = find_box(data, children, "iinf");
  const std::optional<Span> iloc = find_box(data, children, "iloc");
  if (!iinf || !iloc) return canvases;
  const Span idat = find_box(data, children, "idat").value_or(Span{});
  const std::vector<std::uint64_t> shown = primary_and_its_parts(data, children);

  struct Item {
    std::uint64_t id;
    bool overlay;
  };
  std::vector<Item> derived;
  Fields list{data, iinf->begin, iinf->end};
  list.take(list.take(1) == 0 ? 5 : 7);  // version, flags, entry count
  if (list.bad) return canvases;
  each_box(data, {list.at, iinf->end}, [&](std::string_view type, Span body) {
    if (type != "infe") return;
    Fields infe{data, body.begin, body.end};
    const std::uint64_t version = infe.take(1);
    infe.take(3);
    if (version < 2) return;
    const std::uint64_t id = infe.take(version == 2 ? 2 : 4);
    infe.take(2);
    const std::uint64_t item_type = infe.take(4);
    if (!infe.bad && (item_type == fourcc("grid") || item_type == fourcc("iovl")) &&
        (shown.empty() || std::find(shown.begin(), shown.end(), id) != shown.end()))
      derived.push_back({id, item_type == fourcc("iovl")});
  });
  if (derived.empty()) return canvases;

  Fields loc{data, iloc->begin, iloc->end};
  const std::uint64_t version = loc.take(1);
  loc.take(3);
  const std::uint64_t sizes = loc.take(1), more = loc.take(1);
  const std::size_t offset_size = sizes >> 4, length_size = sizes & 15, base_size = more >> 4;
  const std::size_t index_size = version == 1 || version == 2 ? more & 15 : 0;
  const std::uint64_t count = loc.take(version < 2 ? 2 : 4);
  std::vector<std::uint64_t> seen;
  for (std::uint64_t i = 0; i < count && !loc.bad; ++i) {
    const std::uint64_t id = loc.take(version < 2 ? 2 : 4);
    const std::uint64_t method = version == 1 || version == 2 ? loc.take(2) & 15 : 0;
    loc.take(2);  // data reference
    const std::uint64_t base = loc.take(base_size);
    // Extents of no bytes are all alike: one is enough.
    const std::uint64_t extents =
        std::min<std::uint64_t>(loc.take(2), index_size + offset_size + length_size ? 65535 : 1);
    // The first bytes of the item's data, across its extents.
    unsigned char head[18];
    std::size_t got = 0;
    bool readable = method <= 1;
    for (std::uint64_t e = 0; e < extents && !loc.bad; ++e) {
      loc.take(index_size);
      const std::uint64_t offset = loc.take(offset_size), length = loc.take(length_size);
      // From the file, or from the "idat" box.
      const std::uint64_t room = method == 0 ? file.size() : idat.end - idat.begin;
      if (base > room || offset > room - base || (length && length > room - base - offset)) readable = false;
      if (!readable || got == sizeof head) continue;
      const std::uint64_t at = base + offset;
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head - got, length ? length : room - at));
      if (method == 0) {
        readable = file.copy(at, head + got, n) == n;
      } else {
        std::memcpy(head + got, data + idat.begin + at, n);
      }
      got += n;
    }
    const auto item = std::find_if(derived.begin(), derived.end(), [&](const Item& d) { return d.id == id; });
    if (loc.bad || item == derived.end() || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    // grid: version, flags, rows, columns; iovl: version, flags, fill colour; then the canvas.
    const std::size_t at = item->overlay ? 10 : 4;
    const std::size_t field = got >= 2 && (head[1] & 1) ? 4 : 2;
    if (!readable || got < at + 2 * field) return std::nullopt;
    canvases.push_back({big_endian(head + at, field), big_endian(head + at + field, field)});
  }
  for (const Item& d : derived)
    if (std::find(seen.begin(), seen.end(), d.id) == seen.end()) return std::nullopt;
  return canvases;
}

// What the "meta" box declares, read while it is held whole (counted as memory the decoding
// takes): the largest side of any picture, and the canvases of derived_canvases.
struct Declared {
  std::uint64_t largest_side = 0;
  std::optional<std::vector<Canvas>> canvases;
};
Declared read_declared(Source& file, const Failure& fail) {
  Declared declared;
  declared.canvases.emplace();
  const std::optional<Place> meta = find_top_level_box(file, "meta");
  if (!meta || meta->end - meta->begin < 4) return declared;
  const std::uint64_t bytes = meta->end - meta->begin;
  if (!fits_in_memory(bytes)) refuse_memory(fail.name());
  const Block<unsigned char> data = make_block<unsigned char>(static_cast<std::size_t>(bytes));
  if (file.copy(meta->begin, data.get(), static_cast<std::size_t>(bytes)) != bytes) {
    declared.canvases.reset();  // the file can no longer be read
    return declared;
  }
  const Span children{4, static_cast<std::size_t>(bytes)};
  declared.largest_side = largest_declared_side(data.get(), children);
  declared.canvases = derived_canvases(file, data.get(), children);
  return declared;
}

// The day taken in the primary picture's Exif item, which libheif holds since it read the file.
std::optional<DateTaken> date_taken(const heif_image_handle* handle) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return std::nullopt;
  const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
  if (size == 0 || !fits_in_memory(size)) return std::nullopt;
  const Block<unsigned char> data = try_make_block<unsigned char>(size);
  if (!data || heif_image_handle_get_metadata(handle, id, data.get()).code != heif_error_Ok) return std::nullopt;
  return exif_item_date_taken(data.get(), size);
}

struct ContextFree {
  void operator()(heif_context* p) const { heif_context_free(p); }
};
struct HandleFree {
  void operator()(heif_image_handle* p) const { heif_image_handle_release(p); }
};
struct ImageFree {
  void operator()(heif_image* p) const { heif_image_release(p); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* p) const { heif_decoding_options_free(p); }
};

}  // namespace

Pixels decode_heif(Source& file, std::uint64_t max_pixels, Fit fit) {
  const Failure fail(format_name(file));
  initialise();
  const std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
  if (!ctx) throw std::bad_alloc();
  // libheif refuses every picture of the file (tiles, thumbnails, alpha planes) past the largest
  // side while it reads the file, and a grid as it puts it together.
  heif_context_set_maximum_image_size_limit(ctx.get(), static_cast<int>(kMaxSide) + 1);
  Reader reader{file};
  fail.check(heif_context_read_from_reader(ctx.get(), &kReader, &reader, nullptr));
  heif_image_handle* raw_handle = nullptr;
  fail.check(heif_context_get_primary_image_handle(ctx.get(), &raw_handle));
  const std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);

  // The shown size, after the file's own turning, mirroring and cropping, which libheif applies
  // (and which make any EXIF orientation void); and the coded size the codec decodes.
  const int w = heif_image_handle_get_width(handle.get()), h = heif_image_handle_get_height(handle.get());
  const int ispe_w = heif_image_handle_get_ispe_width(handle.get());
  const int ispe_h = heif_image_handle_get_ispe_height(handle.get());
  const std::uint64_t cw = static_cast<std::uint64_t>(ispe_w > 0 ? ispe_w : w);
  const std::uint64_t ch = static_cast<std::uint64_t>(ispe_h > 0 ? ispe_h : h);
  if (w <= 0 || h <= 0) fail("no picture size");
  if (!within_size_limits(w, h, max_pixels)) refuse_size(fail.name(), w, h);
  if (!within_size_limits(cw, ch, max_pixels)) refuse_size(fail.name(), cw, ch);
  const Declared declared = read_declared(file, fail);
  if (!declared.canvases) fail("a grid or overlay whose data cannot be read");
  for (const Canvas& c : *declared.canvases) {
    if (c.width <= kMaxSide && c.height <= kMaxSide && c.width * c.height <= cw * ch) continue;
    std::string reason = "a canvas of ";
    reason.append(std::to_string(c.width)).append(" x ").append(std::to_string(c.height));
    reason.append(" pixels for a picture of ").append(std::to_string(cw)).append(" x ").append(std::to_string(ch));
    fail(reason);
  }
  // A codec decodes at the size its own stream gives, which libheif compares with nothing but
  // the limit, once decoded and before it copies and converts the planes: the limit comes down to
  // the largest picture the file declares, with room for the codec's padding of its coded size
  // to whole blocks (HEVC's and AV1's are at most 64 pixels).
  const std::uint64_t largest = std::max({declared.largest_side, cw, ch}) + kCodedPadding;
  heif_context_set_maximum_image_size_limit(ctx.get(), static_cast<int>(std::min(largest, kMaxSide) + 1));

  // While it decodes, libheif holds the codec's planes and its own copy (or a turned copy) of
  // them, 4:4:4 at most, 2 bytes a sample past 8 bits, and the RGB(A) result, which stays while
  // the shown pixels are filled.
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  // Colours stored premultiplied are what the picture shows over black already.
  const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
  const std::uint64_t sample = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ? 2 : 1;
  const std::uint64_t planes = (alpha ? 4 : 3) * sample;
  const Size shown = shown_size(w, h, fit);
  if (!fits_in_memory(cw * ch * (2 * planes + 4) + 4 * std::uint64_t(shown.width) * std::uint64_t(shown.height)))
    refuse_memory(fail.name());

  // Its copy is gone before the decoding allocates.
  const std::optional<DateTaken> taken = date_taken(handle.get());
  const std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) throw std::bad_alloc();
  options->convert_hdr_to_8bit = 1;
  heif_image* raw_image = nullptr;
  fail.check(heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get()));
  const std::unique_ptr<heif_image, ImageFree> image(raw_image);
  const int channels = alpha ? 4 : 3;
  int stride = 0;
  const std::uint8_t* rgb = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int dw = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int dh = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!rgb || heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != 8 * channels || dw <= 0 ||
      dh <= 0 || stride < dw * channels)
    fail("no 8-bit RGB from the decoder");
  // The decoded size may differ from the declared one by a cropping's rounding.
  RowSink sink;
  sink.start(fail.name(), dw, dh, 1, max_pixels, fit, std::uint64_t(stride) * std::uint64_t(dh));

  for (int y = 0; y < dh; ++y, rgb += stride) {
    std::uint32_t* row = sink.row();
    const std::uint8_t* p = rgb;
    if (premultiplied) {
      for (int x = 0; x < dw; ++x, p += 4)
        row[x] = kOpaqueBlack | std::uint32_t{std::min(p[0], p[3])} << 16 | std::uint32_t{std::min(p[1], p[3])} << 8 |
                 std::min(p[2], p[3]);
    } else if (alpha) {
      for (int x = 0; x < dw; ++x, p += 4) row[x] = over_black(p[0], p[1], p[2], p[3]);
    } else {
      for (int x = 0; x < dw; ++x, p += 3)
        row[x] = kOpaqueBlack | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    sink.put();
  }
  Pixels pixels = sink.finish();
  pixels.taken = taken;
  return pixels;
}

}  // namespace picture
