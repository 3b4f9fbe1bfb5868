#!/usr/bin/env python3
"""Writes the two sample clips, clip-a.mpg and clip-b.mpg: one second each of
a plain colour with a white bar (a letter would need a real encoder), as MPEG-1
program streams, the kind of file zarvik joins well. The pictures are intra
coded with DC coefficients only, which is all a plain block of colour needs,
so the whole encoder fits here. Run it to make them again; commit both."""

import os
import struct

WIDTH, HEIGHT, FRAMES = 64, 48, 25  # 4 x 3 macroblocks, one second at 25 frames a second


class Bits:
    def __init__(self):
        self.value, self.count, self.out = 0, 0, bytearray()

    def put(self, value, width):
        for i in range(width - 1, -1, -1):
            self.value = (self.value << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.value)
                self.value, self.count = 0, 0

    def code(self, text):  # a VLC written as its bits, "110"
        for bit in text:
            self.put(int(bit), 1)

    def align(self):
        while self.count:
            self.put(0, 1)

    def start_code(self, code):
        self.align()
        self.out += bytes([0, 0, 1, code])


# dct_dc_size VLCs, indexed by size (ISO/IEC 11172-2, tables B.5a and B.5b).
LUMA_DC = ["100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"]
CHROMA_DC = ["00", "01", "10", "110", "1110", "11110", "111110", "1111110", "11111110"]


def dc_differential(bits, table, difference):
    size = abs(difference).bit_length()
    bits.code(table[size])
    if size:
        bits.put(difference if difference > 0 else difference + (1 << size) - 1, size)


def picture(bits, number, blocks_of_macroblock):
    bits.start_code(0x00)  # picture
    bits.put(number, 10)  # temporal reference
    bits.put(1, 3)  # I picture
    bits.put(0xFFFF, 16)  # vbv_delay: not given
    bits.put(0, 1)  # no extra information
    for row in range(HEIGHT // 16):
        bits.start_code(row + 1)  # slice, one a row of macroblocks
        bits.put(8, 5)  # quantizer scale
        bits.put(0, 1)
        predictor = [128, 128, 128]  # Y, Cb, Cr, reset at each slice
        for column in range(WIDTH // 16):
            bits.code("1")  # address increment 1
            bits.code("1")  # macroblock type: intra
            y_blocks, cb, cr = blocks_of_macroblock(row, column)
            for block, value in enumerate(y_blocks + [cb, cr]):
                component = 0 if block < 4 else block - 3  # 0 luma, 1 Cb, 2 Cr
                dc_differential(bits, LUMA_DC if component == 0 else CHROMA_DC, value - predictor[component])
                predictor[component] = value
                bits.code("10")  # end of block: no AC coefficients


def video_stream(colour):
    """The elementary stream: sequence header, one group of pictures, FRAMES pictures."""
    y, cb, cr = colour
    bits = Bits()
    bits.start_code(0xB3)  # sequence header
    bits.put(WIDTH, 12)
    bits.put(HEIGHT, 12)
    bits.put(1, 4)  # square pixels
    bits.put(3, 4)  # 25 frames a second
    bits.put(0x3FFFF, 18)  # variable bit rate
    bits.put(1, 1)
    bits.put(20, 10)  # vbv buffer: 20 x 16 KiB
    bits.put(0, 1)  # not constrained
    bits.put(0, 1)  # default intra matrix
    bits.put(0, 1)  # default non-intra matrix
    bits.start_code(0xB8)  # group of pictures
    bits.put(0, 12)  # time code 00:00:..: drop-frame flag, hours, minutes
    bits.put(1, 1)  # marker
    bits.put(0, 12)  # seconds, pictures
    bits.put(1, 1)  # closed
    bits.put(0, 1)
    pictures = []
    for number in range(FRAMES):
        start = len(bits.out)

        def blocks(row, column):
            # A white bar across the middle row of macroblocks, the colour elsewhere.
            return ([235] * 4, 128, 128) if row == 1 else ([y] * 4, cb, cr)

        picture(bits, number, blocks)
        bits.align()
        pictures.append((start, len(bits.out)))
    bits.start_code(0xB7)  # sequence end
    return bytes(bits.out), pictures


def timestamp(prefix, ticks):  # 33-bit 90 kHz clock, in the MPEG-1 5-byte form
    return bytes([(prefix << 4) | (((ticks >> 30) & 7) << 1) | 1,
                  (ticks >> 22) & 0xFF, (((ticks >> 15) & 0x7F) << 1) | 1,
                  (ticks >> 7) & 0xFF, ((ticks & 0x7F) << 1) | 1])


def program_stream(video, pictures):
    mux_rate = 2000  # in 50-byte units a second: ample for this
    out = bytearray()
    # Each picture in a pack and a packet of its own, with its time to be shown.
    bounds = [start for start, _ in pictures] + [len(video)]
    bounds[0] = 0  # the headers before the first picture go with it
    for number in range(len(pictures)):
        ticks = number * 3600  # 90 kHz / 25
        out += b"\x00\x00\x01\xBA" + timestamp(2, ticks)
        out += bytes([0x80 | (mux_rate >> 15), (mux_rate >> 7) & 0xFF, ((mux_rate & 0x7F) << 1) | 1])
        if number == 0:
            header = bytes([0x80 | (mux_rate >> 15), (mux_rate >> 7) & 0xFF, ((mux_rate & 0x7F) << 1) | 1,
                            0x02,  # no audio, fixed rate
                            0xE1,  # audio and video locked, one video stream
                            0xFF,  # reserved
                            0xE0, 0xE0, 0x20])  # video stream 0: buffer of 32 KiB
            out += b"\x00\x00\x01\xBB" + struct.pack(">H", len(header)) + header
        chunk = video[bounds[number]:bounds[number + 1]]
        pts = timestamp(2, ticks + 3600)
        out += b"\x00\x00\x01\xE0" + struct.pack(">H", len(pts) + len(chunk)) + pts + chunk
    # No program end code: a player may take it for the end of everything,
    # and the point of these clips is to be joined.
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    # Y, Cb, Cr: a red clip and a blue one.
    for name, colour in (("clip-a.mpg", (81, 90, 240)), ("clip-b.mpg", (41, 240, 110))):
        video, pictures = video_stream(colour)
        with open(os.path.join(here, name), "wb") as f:
            f.write(program_stream(video, pictures))


if __name__ == "__main__":
    main()
