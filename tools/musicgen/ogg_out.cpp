/*
 * Encodes stereo float audio as a complete Ogg Vorbis file held in memory. encodeOgg sets up a VBR
 * encoder and writes the three Vorbis header packets. It then feeds the left and right channels in
 * chunks and collects every page the stream emits through appendPage, which copies each page's
 * header bytes and then its body bytes onto the output. Nothing is written to disk, and an empty
 * vector is the failure signal.
 */
#include "tools/musicgen/ogg_out.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace musicgen {

namespace {

void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeOgg(const Audio& audio, float quality, const std::string& title) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Two channels are fixed; if the encoder cannot be set up for this rate and quality, the call
  // ends with an empty result.
  if (vorbis_encode_init_vbr(&vi, 2, audio.rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  if (!title.empty()) vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
  vorbis_comment_add_tag(&vc, "ARTIST", "Pirkel");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x50524B4C);  // fixed serial number: reproducible files
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) appendPage(out, page);

  const size_t total = audio.left.size();
  const size_t chunk = 4096;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = std::min(chunk, total - pos);
    // A chunk of zero frames, reached once every frame has been fed, tells the encoder the input
    // has ended; with no audio at all this happens on the first pass.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::copy(audio.left.begin() + pos, audio.left.begin() + pos + n, buffer[0]);
      std::copy(audio.right.begin() + pos, audio.right.begin() + pos + n, buffer[1]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          appendPage(out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (n == 0 && !eos) {
      // Everything is written; flush what the stream still holds.
      while (ogg_stream_flush(&os, &page) != 0) {
        appendPage(out, page);
        if (ogg_page_eos(&page)) eos = true;
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace musicgen
