#!/usr/bin/env python3
"""Writes the program's sounds and pictures into this folder.

Run by hand after a change (python3 res/make_sounds.py); the output is
committed beside this script. Only the standard library is used, and the
output is the same on every run.
"""

import math
import os
import struct
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- sounds

def envelope(t, length, attack, release):
    """Raised-cosine fade in and out, so that no sound starts or ends
    with a click."""
    if t < attack:
        return 0.5 - 0.5 * math.cos(math.pi * t / attack)
    if t > length - release:
        rest = max(length - t, 0.0)
        return 0.5 - 0.5 * math.cos(math.pi * rest / release)
    return 1.0


def bell(t, freq, decay):
    """A soft bell: a few partials that die away at different rates."""
    if t < 0:
        return 0.0
    attack = min(t / 0.004, 1.0)
    tone = (math.sin(2 * math.pi * freq * t)
            + 0.35 * math.sin(2 * math.pi * 2 * freq * t) * math.exp(-t * 3)
            + 0.12 * math.sin(2 * math.pi * 3.01 * freq * t) * math.exp(-t * 6))
    return attack * math.exp(-t * decay) * tone / 1.47


def notes(schedule, decay):
    """A function of time that sums bells started at (start, freq, gain)."""
    def voice(t):
        return sum(gain * bell(t - start, freq, decay)
                   for start, freq, gain in schedule if t >= start)
    return voice


def glide(f0, f1, length):
    """A sine whose pitch slides from f0 to f1 over the length."""
    def voice(t):
        # phase is the integral of the linearly changing frequency
        return math.sin(2 * math.pi * (f0 * t + (f1 - f0) * t * t / (2 * length)))
    return voice


def write_wave(name, rate, bits, channels, length, voice, pan=0.0,
               attack=0.005, release=0.02, gain=0.5):
    frames = round(rate * length)
    data = bytearray()
    # a little pan gives the stereo sounds some width
    left, right = (1.0 - pan) if pan > 0 else 1.0, (1.0 + pan) if pan < 0 else 1.0
    for i in range(frames):
        t = i / rate
        v = gain * envelope(t, length, attack, release) * voice(t)
        v = max(-1.0, min(1.0, v))
        if bits == 8:
            data += bytes([round(128 + 127 * v)])  # 8-bit PCM is unsigned
        elif channels == 1:
            data += struct.pack('<h', round(32767 * v))
        else:
            data += struct.pack('<hh', round(32767 * v * left), round(32767 * v * right))
    with wave.open(os.path.join(HERE, 'sounds', name + '.wav'), 'wb') as out:
        out.setnchannels(channels)
        out.setsampwidth(bits // 8)
        out.setframerate(rate)
        out.writeframes(bytes(data))


C5, E5, G5, C6, E6, G6 = 523.25, 659.26, 783.99, 1046.5, 1318.5, 1568.0


def make_sounds():
    os.makedirs(os.path.join(HERE, 'sounds'), exist_ok=True)
    # a partner's move: a quick upward pair of notes
    write_wave('MESSAGE', 44100, 16, 2, 0.12,
               notes([(0.0, 880.0, 0.8), (0.045, 1318.5, 0.7)], 18), pan=0.15,
               release=0.03)
    # a link comes up: a rising arpeggio that rings out
    write_wave('CONNECT', 44100, 16, 2, 2.60,
               notes([(0.00, C5, 0.6), (0.15, E5, 0.55), (0.30, G5, 0.5),
                      (0.45, C6, 0.55)], 2.2), pan=-0.1, release=0.5, gain=0.45)
    # a link goes down: two falling notes, small and plain
    write_wave('DISCONNECT', 22255, 8, 1, 0.15,
               notes([(0.0, 660.0, 0.7), (0.07, 440.0, 0.8)], 12), release=0.04)
    # a win: a bright fanfare ending on a held chord
    write_wave('GAMEWON', 44100, 16, 2, 2.83,
               notes([(0.00, G5, 0.5), (0.12, C6, 0.5), (0.24, E6, 0.5),
                      (0.36, G6, 0.45), (0.60, C6, 0.35), (0.60, E6, 0.35),
                      (0.60, G6, 0.35)], 1.8), pan=0.1, release=0.6, gain=0.4)
    # a loss: a short low slide downwards
    write_wave('BEEPLST', 44100, 16, 2, 0.11, glide(330.0, 220.0, 0.11),
               attack=0.008, release=0.04, gain=0.45)
    # a draw: one short neutral beep
    write_wave('BEEPDRW', 44100, 16, 2, 0.09, glide(587.3, 587.3, 0.09),
               attack=0.008, release=0.035, gain=0.4)


# -------------------------------------------------------------- pictures
# Shapes are signed distances in pixels (negative inside); coverage from
# the distance gives smooth edges without supersampling.

def coverage(d):
    return max(0.0, min(1.0, 0.5 - d))


def rounded_box(x, y, cx, cy, hw, hh, r):
    qx, qy = abs(x - cx) - hw + r, abs(y - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def segment(x, y, ax, ay, bx, by, half_width):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    h = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * h, py - dy * h) - half_width


def ring(x, y, cx, cy, radius, half_width):
    return abs(math.hypot(x - cx, y - cy) - radius) - half_width


def rotated(x, y, cx, cy, angle):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    return cx + c * dx + s * dy, cy - s * dx + c * dy


def over(dst, colour, alpha):
    """Paints a straight-alpha colour over a straight-alpha pixel."""
    r, g, b = colour
    dr, dg, db, da = dst
    out_a = alpha + da * (1 - alpha)
    if out_a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda s, d: (s * alpha + d * da * (1 - alpha)) / out_a
    return (mix(r, dr), mix(g, dg), mix(b, db), out_a)


def render(size, layers):
    """layers: (distance(x, y) in picture units, colour) painted in order;
    the picture is drawn on a 256-unit square and scaled to size."""
    scale = 256.0 / size
    rows = []
    for j in range(size):
        row = bytearray([0])  # PNG filter byte: none
        for i in range(size):
            x, y = (i + 0.5) * scale, (j + 0.5) * scale
            px = (0.0, 0.0, 0.0, 0.0)
            for shape, colour in layers:
                a = coverage(shape(x, y) / scale)
                if a > 0:
                    px = over(px, colour, a)
            row += bytes(round(255 * c) for c in px)
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body
                + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff))
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
                  + chunk(b'IDAT', zlib.compress(b''.join(rows), 9))
                  + chunk(b'IEND', b''))


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) / 255 for i in (0, 2, 4))


def icon_layers():
    """A board on a tile: crosses in two corners, a nought in the middle."""
    cross = lambda cx, cy: (lambda x, y: min(
        segment(x, y, cx - 22, cy - 22, cx + 22, cy + 22, 9),
        segment(x, y, cx - 22, cy + 22, cx + 22, cy - 22, 9)))
    grid = lambda x, y: min(
        rounded_box(x, y, 100, 128, 4, 92, 4), rounded_box(x, y, 156, 128, 4, 92, 4),
        rounded_box(x, y, 128, 100, 92, 4, 4), rounded_box(x, y, 128, 156, 92, 4, 4))
    return [
        (lambda x, y: rounded_box(x, y, 128, 128, 124, 124, 44), rgb('1f4e5f')),
        (lambda x, y: rounded_box(x, y, 128, 128, 116, 116, 38), rgb('2a6f84')),
        (grid, rgb('e8f1f2')),
        (cross(64, 64), rgb('f25f4c')),
        (cross(192, 192), rgb('f25f4c')),
        (lambda x, y: ring(x, y, 128, 128, 25, 9), rgb('ffd166')),
    ]


def connect_layers():
    """Two chain links hooked into each other, drawn at an angle."""
    def link(cx, upper_only=False):
        def shape(x, y):
            x, y = rotated(x, y, 128, 128, math.radians(45))
            d = abs(rounded_box(x, y, cx, 128, 60, 32, 32)) - 11
            # where the links cross, the first lies over the second on top only
            return max(d, y - 128) if upper_only else d
        return shape
    return [
        (link(88), rgb('1f4e5f')),
        (link(168), rgb('2f8f5b')),
        (link(88, upper_only=True), rgb('1f4e5f')),
    ]


def make_pictures():
    os.makedirs(os.path.join(HERE, 'icons'), exist_ok=True)
    for size, name in ((256, 'vexmoor.png'), (64, 'vexmoor_64.png')):
        write_png(os.path.join(HERE, 'icons', name), size, render(size, icon_layers()))
    write_png(os.path.join(HERE, 'icons', 'connect.png'), 20, render(20, connect_layers()))


if __name__ == '__main__':
    make_sounds()
    make_pictures()
