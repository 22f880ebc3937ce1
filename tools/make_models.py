#!/usr/bin/env python3
"""Writes the game's low-poly models as glTF 2.0 files into assets/models/.

Every model is built from convex primitives (boxes, ellipsoids, frustums) in metres, facing
+z and standing on y = 0, with flat-shaded triangles and per-vertex colours, each triangle in
a part ("body", "head", "leg_front_left", ..., "tail", "gun"; a person's "arm_left",
"arm_right", "leg_left", "leg_right"). Animals and people are written as one mesh skinned to a
skeleton, each vertex weighted by its part and place, with a glTF animation for each clip the
engine's animator plays them (see "skins" below); other models with moving parts would keep
each part a node of its own, its translation at the joint it turns about. The material
"tinted" (extras: tint 1) takes the colour of the scene's Model times the vertex colour; the
material "fixed" (tint 0) keeps the vertex colour.

Run it from anywhere: python3 tools/make_models.py [OUTPUT_DIR]. It needs only Python's
standard library, and writes the same bytes every time.
"""
import base64
import json
import math
import os
import struct
import sys

TINT, FIXED = 1, 0

# --- a little vector algebra -------------------------------------------------------------


def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, k): return (a[0] * k, a[1] * k, a[2] * k)
def hadamard(a, b): return (a[0] * b[0], a[1] * b[1], a[2] * b[2])
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def length(a): return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    return mul(a, 1 / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def rotation(axis, degrees):
    """A 3x3 rotation about x, y or z as a function on points."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    if axis == 'x':
        return lambda p: (p[0], c * p[1] - s * p[2], s * p[1] + c * p[2])
    if axis == 'y':
        return lambda p: (c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2])
    return lambda p: (c * p[0] - s * p[1], s * p[0] + c * p[1], p[2])


def about(point, turn):
    """`turn` (a rotation) about `point` instead of the origin."""
    return lambda p: add(turn(sub(p, point)), point)


def hash01(seed, n):
    h = (seed * 747796405 + n * 2891336453 + 12345) & 0xffffffff
    h ^= h >> 16
    h = (h * 0x7feb352d) & 0xffffffff
    h ^= h >> 15
    h = (h * 0x846ca68b) & 0xffffffff
    h ^= h >> 16
    return (h & 0xffffff) / 0xffffff


# --- the model builder ---------------------------------------------------------------------

class Model:
    def __init__(self, name):
        self.name = name
        self.parts = {}   # name -> pivot
        self.tris = {}    # part name -> list of (a, b, c, colour, tint)
        self.part_order = []
        self.xf = None    # a point transform applied to what is added, or None
        self.stands = False  # lift the model so its lowest point is at y = 0
        self.skeleton = None  # a Skeleton: the model is written as one skinned mesh with clips
        self.part('body', (0, 0, 0))

    def part(self, name, pivot):
        if name not in self.parts:
            self.part_order.append(name)
            self.tris[name] = []
        self.parts[name] = tuple(float(v) for v in pivot)

    def triangle(self, a, b, c, inside, colour, part, tint):
        if self.xf:
            a, b, c, inside = self.xf(a), self.xf(b), self.xf(c), self.xf(inside)
        n = cross(sub(b, a), sub(c, a))
        if length(n) < 1e-10:
            return
        centre = mul(add(add(a, b), c), 1 / 3)
        if dot(n, sub(centre, inside)) < 0:
            b, c = c, b
        self.tris[part].append((a, b, c, tuple(colour), tint))

    def quad(self, a, b, c, d, inside, colour, part, tint):
        self.triangle(a, b, c, inside, colour, part, tint)
        self.triangle(a, c, d, inside, colour, part, tint)

    def box(self, c, h, colour, part='body', tint=FIXED):
        p = [add(c, ((h[0] if i & 1 else -h[0]), (h[1] if i & 2 else -h[1]), (h[2] if i & 4 else -h[2]))) for i in range(8)]
        for f in ((0, 1, 3, 2), (4, 5, 7, 6), (0, 2, 6, 4), (1, 3, 7, 5), (0, 1, 5, 4), (2, 3, 7, 6)):
            self.quad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], c, colour, part, tint)

    def ellipsoid(self, c, r, colour, part='body', tint=FIXED, slices=8, stacks=5, jitter=0.0, seed=0):
        ring = {}
        for s in range(stacks + 1):
            v = math.pi * s / stacks
            for k in range(slices + 1):
                u = 2 * math.pi * (k % slices) / slices
                d = (math.sin(v) * math.cos(u), -math.cos(v), math.sin(v) * math.sin(u))
                f = 1.0
                if jitter > 0 and 0 < s < stacks:
                    f += jitter * (hash01(seed, s * 131 + (k % slices)) - 0.5) * 2
                ring[s, k] = add(c, mul(hadamard(d, r), f))
        for s in range(stacks):
            for k in range(slices):
                a, b = ring[s, k], ring[s, k + 1]
                d, e = ring[s + 1, k + 1], ring[s + 1, k]
                self.triangle(a, b, d, c, colour, part, tint)
                self.triangle(a, d, e, c, colour, part, tint)

    def frustum(self, base, top, r0, r1, colour, part='body', tint=FIXED, sides=6, squash=1.0):
        axis = sub(top, base)
        if length(axis) < 1e-9:
            return
        ref = (0, 1, 0) if abs(normalize(axis)[1]) < 0.9 else (1, 0, 0)
        u = normalize(cross(axis, ref))
        w = normalize(cross(axis, u))
        inside = mul(add(base, top), 0.5)
        for k in range(sides):
            t0, t1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
            d0 = add(mul(u, math.cos(t0)), mul(w, math.sin(t0) * squash))
            d1 = add(mul(u, math.cos(t1)), mul(w, math.sin(t1) * squash))
            b0, b1 = add(base, mul(d0, r0)), add(base, mul(d1, r0))
            c0, c1 = add(top, mul(d0, r1)), add(top, mul(d1, r1))
            self.triangle(b0, b1, c1, inside, colour, part, tint)
            if r1 > 0:
                self.triangle(b0, c1, c0, inside, colour, part, tint)
                self.triangle(top, c0, c1, inside, colour, part, tint)
            if r0 > 0:
                self.triangle(base, b0, b1, inside, colour, part, tint)

    def transformed(self, xf):
        """Adds what `fn` adds through the point transform `xf` (nested transforms compose)."""
        model = self

        class Scope:
            def __enter__(self):
                self.saved = model.xf
                inner = model.xf
                model.xf = (lambda p: inner(xf(p))) if inner else xf

            def __exit__(self, *exc):
                model.xf = self.saved
        return Scope()

    # -- glTF ------------------------------------------------------------------------------
    def gltf(self):
        if self.stands:
            low = min(p[1] for tris in self.tris.values() for t in tris for p in t[:3])
            lift = lambda p: (p[0], p[1] - low, p[2])
            for name in self.tris:
                self.tris[name] = [(lift(a), lift(b), lift(c), col, t) for (a, b, c, col, t) in self.tris[name]]
            self.parts = {n: lift(p) for n, p in self.parts.items()}
            self.stands = False
        data = bytearray()
        views, accessors, meshes, nodes = [], [], [], []
        materials = [
            {"name": "fixed", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0,
                                                       "roughnessFactor": 1}, "extras": {"tint": 0}},
            {"name": "tinted", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1], "metallicFactor": 0,
                                                        "roughnessFactor": 1}, "extras": {"tint": 1}},
        ]

        def view(blob, target=34962):
            while len(data) % 4:
                data.append(0)
            views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(blob), **({"target": target} if target else {})})
            data.extend(blob)
            return len(views) - 1

        def colours(values):
            """Vertex colours as bytes in 255ths, four to a vertex so each starts on a 4-byte boundary."""
            blob = struct.pack('<%dB' % (len(values) * 4),
                               *[b for c in values for b in (*(min(255, max(0, int(round(v * 255)))) for v in c), 255)])
            accessors.append({"bufferView": view(blob), "componentType": 5121, "normalized": True, "count": len(values),
                              "type": "VEC4"})
            return len(accessors) - 1

        def accessor(values, kind, with_bounds, component=5126, target=34962):
            flat = [v for t in values for v in t]
            if component == 5121:   # unsigned bytes: joint numbers, or weights in 255ths
                blob = struct.pack('<%dB' % len(flat), *flat)
            else:
                blob = struct.pack('<%df' % len(flat), *[round(v, 5) for v in flat])
            a = {"bufferView": view(blob, target), "componentType": component, "count": len(values), "type": kind}
            if component == 5121 and kind == "VEC4" and with_bounds == 'weights':
                a["normalized"] = True
                with_bounds = False
            if with_bounds:
                a["min"] = [min(t[i] for t in values) for i in range(len(values[0]))]
                a["max"] = [max(t[i] for t in values) for i in range(len(values[0]))]
            accessors.append(a)
            return len(accessors) - 1

        if self.skeleton:
            skinned(self, self.skeleton, nodes, meshes, accessor, colours)
        for name in ([] if self.skeleton else self.part_order):
            tris = self.tris[name]
            pivot = self.parts[name]
            if not tris:   # a joint without a shape of its own still says where it turns
                nodes.append({"name": name, "translation": [round(v, 5) for v in pivot]})
                continue
            prims = []
            for tint in (FIXED, TINT):
                pos, nor, col = [], [], []
                for (a, b, c, colour, t) in tris:
                    if t != tint:
                        continue
                    n = normalize(cross(sub(b, a), sub(c, a)))
                    for p in (a, b, c):
                        pos.append(tuple(round(x, 5) for x in sub(p, pivot)))
                        nor.append(n)
                        col.append(colour)
                if not pos:
                    continue
                prims.append({"attributes": {"POSITION": accessor(pos, "VEC3", True), "NORMAL": accessor(nor, "VEC3", False),
                                             "COLOR_0": colours(col)}, "material": tint})
            meshes.append({"name": name, "primitives": prims})
            nodes.append({"name": name, "translation": [round(v, 5) for v in pivot], "mesh": len(meshes) - 1})
        doc = {
            "asset": {"version": "2.0", "generator": "hunt tools/make_models.py"},
            "scene": 0,
            "scenes": [{"name": self.name, "nodes": self.skeleton.roots if self.skeleton else list(range(len(nodes)))}],
            "nodes": nodes,
            "meshes": meshes,
            **({"skins": self.skeleton.skins, "animations": self.skeleton.animations} if self.skeleton else {}),
            "materials": materials,
            "accessors": accessors,
            "bufferViews": views,
            "buffers": [{"byteLength": len(data),
                         "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(data)).decode()}],
        }
        return json.dumps(doc, separators=(',', ':'))


# --- skins: skeletons, weights and clips ---------------------------------------------------------
#
# Animals and people are written as one skinned mesh each: a joint hierarchy (joints face the
# model's axes at rest, so an inverse bind matrix is a translation), every vertex following up
# to four joints with weights that blend where segments meet, and one glTF animation per clip
# the engine's animator plays, named as the clip and as long as it (assets/clips.json).

def smoothstep(e0, e1, x):
    if e0 == e1:
        return 1.0 if x >= e1 else 0.0
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def lerp(a, b, t): return add(a, mul(sub(b, a), t))


def quat(axis, angle):
    """A unit quaternion (x, y, z, w) turning `angle` radians about the x, y or z axis."""
    s, c = math.sin(angle / 2), math.cos(angle / 2)
    return {'x': (s, 0.0, 0.0, c), 'y': (0.0, s, 0.0, c), 'z': (0.0, 0.0, s, c)}[axis]


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def turns(*steps):
    """Rotations applied left to right in the joint's frame: turns(('y', a), ('x', b))."""
    q = (0.0, 0.0, 0.0, 1.0)
    for axis, angle in steps:
        if angle:
            q = qmul(q, quat(axis, angle))
    return q


CLIPS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'clips.json')
_clips = None


def clip_length(name):
    """The engine clip's length in seconds, so a file's clip runs in step with the animator."""
    global _clips
    if _clips is None:
        with open(CLIPS_FILE) as f:
            _clips = {c['name']: c for c in json.load(f)['clips']}
    return float(_clips[name]['length']), _clips[name]['wrap'] == 'Loop'


class Skeleton:
    def __init__(self, root):
        self.names, self.parent, self.at = [], [], []   # joints in parent-first order, model space
        self.root_name = root
        self.clips = []   # (name, motion(phase) -> ({joint: quat}, root offset), length, loops)

    def joint(self, name, at, parent=None):
        self.names.append(name)
        self.parent.append(self.names.index(parent) if parent else -1)
        self.at.append(tuple(float(v) for v in at))

    def clip(self, name, motion):
        length, loops = clip_length(name)
        self.clips.append((name, motion, length, loops))


def quantised(weights):
    """Up to four (joint, weight) pairs as bytes: joint numbers, and weights in 255ths summing to 255."""
    ws = sorted(((w, j) for j, w in weights.items() if w > 1e-3), reverse=True)[:4]
    total = sum(w for w, _ in ws)
    q = [int(round(w / total * 255)) for w, _ in ws]
    q[0] += 255 - sum(q)
    joints = [j for _, j in ws] + [0] * (4 - len(ws))
    return tuple(joints), tuple(q + [0] * (4 - len(q)))


def skinned(m, sk, nodes, meshes, accessor, colours):
    """Writes `m` as one mesh skinned to `sk`: joint nodes first, then the mesh's node."""
    index = {n: i for i, n in enumerate(sk.names)}
    for i, name in enumerate(sk.names):
        parent = sk.at[sk.parent[i]] if sk.parent[i] >= 0 else (0.0, 0.0, 0.0)
        node = {"name": name, "translation": [round(v, 5) for v in sub(sk.at[i], parent)]}
        children = [k for k in range(len(sk.names)) if sk.parent[k] == i]
        if children:
            node["children"] = children
        nodes.append(node)
    prims = []
    for tint in (FIXED, TINT):
        pos, nor, col, jnt, wgt = [], [], [], [], []
        for part in m.part_order:
            for (a, b, c, colour, t) in m.tris[part]:
                if t != tint:
                    continue
                n = normalize(cross(sub(b, a), sub(c, a)))
                for p in (a, b, c):
                    j, w = quantised({index[k]: v for k, v in sk.weigh(part, p).items()})
                    pos.append(tuple(round(x, 5) for x in p))
                    nor.append(n)
                    col.append(colour)
                    jnt.append(j)
                    wgt.append(w)
        if pos:
            prims.append({"attributes": {"POSITION": accessor(pos, "VEC3", True), "NORMAL": accessor(nor, "VEC3", False),
                                         "COLOR_0": colours(col),
                                         "JOINTS_0": accessor(jnt, "VEC4", False, 5121),
                                         "WEIGHTS_0": accessor(wgt, "VEC4", 'weights', 5121)}, "material": tint})
    meshes.append({"name": m.name, "primitives": prims})
    nodes.append({"name": m.name, "mesh": 0, "skin": 0})
    ibm = [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p[0], -p[1], -p[2], 1) for p in sk.at]
    sk.skins = [{"name": m.name, "joints": list(range(len(sk.names))), "skeleton": 0,
                 "inverseBindMatrices": accessor(ibm, "MAT4", False, target=None)}]
    sk.roots = [0, len(nodes) - 1]
    sk.animations = []
    for name, motion, seconds, loops in sk.clips:
        keys = 9 if loops else 7
        phases = [k / (keys - 1) for k in range(keys)]
        poses = [motion(ph) for ph in phases]
        times = accessor([(round(ph * seconds, 4),) for ph in phases], "SCALAR", True, target=None)
        samplers, channels = [], []
        for joint in sk.names:
            values = [pose[0].get(joint, (0.0, 0.0, 0.0, 1.0)) for pose in poses]
            if all(abs(v[3]) > 0.99999 for v in values):
                continue   # this clip leaves the joint at rest
            samplers.append({"input": times, "output": accessor(values, "VEC4", False, target=None)})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": index[joint], "path": "rotation"}})
        offsets = [pose[1] for pose in poses]
        if any(length(o) > 1e-5 for o in offsets):
            rest = sk.at[index[sk.root_name]]
            samplers.append({"input": times, "output": accessor([add(rest, o) for o in offsets], "VEC3", False,
                                                                target=None)})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": index[sk.root_name], "path": "translation"}})
        sk.animations.append({"name": name, "samplers": samplers, "channels": channels})


LEGS = ('leg_front_left', 'leg_front_right', 'leg_back_left', 'leg_back_right')


def quadruped_skeleton(name, s):
    """Spine and chest, neck, head and jaw, three tail segments, legs of thigh and shin."""
    sk = Skeleton('spine')
    sk.joint('spine', s.body_c)
    sk.joint('chest', (0, s.body_c[1], s.shoulder_z), 'spine')
    sk.joint('neck', s.neck_from, 'chest')
    head_at = lerp(s.neck_from, s.head_c, 0.7)
    sk.joint('head', head_at, 'neck')
    jaw_at = add(s.head_c, (0, -s.head_r[1] * 0.35, s.head_r[2] * 0.3))
    sk.joint('jaw', jaw_at, 'head')
    for k in range(3):
        sk.joint('tail_%d' % (k + 1), add(s.tail_root, mul(s.tail_dir, k / 3)), 'tail_%d' % k if k else 'spine')
    knee = {}
    for leg, x, y, z, front in ((LEGS[0], -s.leg_x, s.shoulder_y, s.shoulder_z, True),
                                (LEGS[1], s.leg_x, s.shoulder_y, s.shoulder_z, True),
                                (LEGS[2], -s.leg_x, s.hip_y, s.hip_z, False),
                                (LEGS[3], s.leg_x, s.hip_y, s.hip_z, False)):
        knee[leg] = (x, y * 0.45, z + (0.0 if front else -0.03))
        sk.joint(leg + '_upper', (x, y, z), 'chest' if front else 'spine')
        sk.joint(leg + '_lower', knee[leg], leg + '_upper')
    axis = sub(head_at, s.neck_from)
    tail_len2 = max(dot(s.tail_dir, s.tail_dir), 1e-9)

    def weigh(part, p):
        if part == 'body':
            chest = smoothstep(s.hip_z * 0.5, s.shoulder_z, p[2])
            return {'spine': 1 - chest, 'chest': chest}
        if part == 'head':
            t = dot(sub(p, s.neck_from), axis) / max(dot(axis, axis), 1e-9)
            head = smoothstep(0.75, 1.1, t)
            jaw = head * smoothstep(jaw_at[1] + s.head_r[1] * 0.2, jaw_at[1] - s.head_r[1] * 0.2, p[1]) * \
                smoothstep(s.head_c[2], s.head_c[2] + s.head_r[2] * 0.5, p[2])
            neck = 1 - head
            chest = neck * 0.5 * (1 - smoothstep(-0.15, 0.25, t))
            return {'chest': chest, 'neck': neck - chest, 'head': head - jaw, 'jaw': jaw}
        if part == 'tail':
            u = min(3.0, max(0.0, dot(sub(p, s.tail_root), s.tail_dir) / tail_len2 * 3)) - 0.5
            u = min(2.0, max(0.0, u))
            k = min(int(u), 1)
            f = u - k
            return {'tail_%d' % (k + 1): 1 - f, 'tail_%d' % (k + 2): f}
        # A leg: the shin below the knee, the thigh above, its top half with the trunk.
        top = s.shoulder_y if part.startswith('leg_front') else s.hip_y
        ky = knee[part][1]
        band = 0.12 * top
        lower = smoothstep(ky + band, ky - band, p[1])
        trunk = (1 - lower) * 0.5 * smoothstep(top - 2.5 * s.leg_r, top + 0.5 * s.leg_r, p[1])
        return {part + '_lower': lower, part + '_upper': 1 - lower - trunk,
                ('chest' if part.startswith('leg_front') else 'spine'): trunk}
    sk.weigh = weigh
    H = s.body_c[1]   # the trunk's height: lifts and falls scale with it
    L = s.body_r[2]

    def gait(ph, swing, bend, offsets):
        q = {}
        for leg, off in zip(LEGS, offsets):
            a = 2 * math.pi * ph + off
            q[leg + '_upper'] = turns(('x', swing * math.sin(a)))
            # The shin folds as the leg swings forward (the thigh's angle falling).
            q[leg + '_lower'] = turns(('x', bend * max(0.0, -math.cos(a))))
        return q

    def idle(ph):
        w = 2 * math.pi * ph
        g = smoothstep(0, 1, (math.sin(w - math.pi / 2) + 1) * 0.5)   # down to graze, up to look round
        q = {'neck': turns(('y', 0.25 * math.sin(2 * w) * (1 - g)), ('x', 0.75 * g)),
             'head': turns(('x', 0.2 * g)),
             'jaw': turns(('x', 0.12 * g * max(0.0, math.sin(8 * w)))),
             'tail_1': turns(('y', 0.15 * math.sin(3 * w))), 'tail_2': turns(('y', 0.15 * math.sin(3 * w - 0.6)))}
        return q, (0, 0.004 * H * math.sin(2 * w), 0)

    def walk(ph):
        w = 2 * math.pi * ph
        q = gait(ph, 0.38, 0.5, (0, math.pi, math.pi, 0))
        q['neck'] = turns(('x', 0.06 * math.sin(2 * w)))
        q['tail_1'] = turns(('y', 0.12 * math.sin(w)))
        q['tail_2'] = turns(('y', 0.12 * math.sin(w - 0.7)))
        return q, (0, 0.012 * H * abs(math.sin(2 * w)), 0)

    def run(ph):
        w = 2 * math.pi * ph
        q = gait(ph, 0.75, 0.9, (0, 0.5, 3.3, 3.8))   # a gallop: the pairs reach together, a little apart
        q['spine'] = turns(('x', 0.1 * math.sin(w + 1.6)))
        q['chest'] = turns(('x', -0.08 * math.sin(w + 1.6)))
        q['neck'] = turns(('x', -0.1 + 0.08 * math.sin(w)))
        q['tail_1'] = turns(('x', -0.3))
        q['tail_2'] = turns(('x', -0.15 + 0.1 * math.sin(w)))
        return q, (0, 0.035 * H * (0.5 + 0.5 * math.sin(2 * w)), 0)

    def attack(ph):
        b = math.sin(math.pi * ph)   # lunge out and back, jaws opening on the way
        q = {'neck': turns(('x', 0.45 * b - 0.15)), 'head': turns(('x', -0.2 * b)), 'jaw': turns(('x', 0.55 * b)),
             'spine': turns(('x', 0.12 * b)), 'tail_1': turns(('x', -0.3 * b))}
        for leg in LEGS:
            q[leg + '_upper'] = turns(('x', (-0.35 if 'front' in leg else 0.2) * b))
            q[leg + '_lower'] = turns(('x', 0.25 * b))
        return q, (0, 0, 0.16 * L * b)

    def death(ph):
        d = smoothstep(0, 1, ph * 1.25)   # onto the left side, legs out, the head down on the ground
        q = {'spine': turns(('z', 1.5708 * d)), 'neck': turns(('y', -0.25 * d), ('x', 0.3 * d)),
             'jaw': turns(('x', 0.2 * d)), 'tail_1': turns(('y', -0.3 * d))}
        for leg in LEGS:
            q[leg + '_upper'] = turns(('x', (-0.4 if 'front' in leg else 0.4) * d))
            q[leg + '_lower'] = turns(('x', 0.35 * d))
        return q, (-0.3 * s.body_r[0] * d, -(H - s.body_r[0] * 1.15) * d, 0)

    for clip, motion in (('idle', idle), ('walk', walk), ('run', run), ('attack', attack), ('death', death)):
        sk.clip(name + '_' + clip, motion)
    return sk


def person_skeleton():
    """Hips, spine, head, arms of upper arm and forearm, legs of thigh and shin, the rifle in the right hand."""
    sk = Skeleton('hips')
    sk.joint('hips', (0, 0.92, 0))
    sk.joint('spine', (0, 1.15, 0), 'hips')
    sk.joint('head', (0, 1.5, 0), 'spine')
    for side, x in (('left', -0.25), ('right', 0.25)):
        sk.joint('arm_' + side, (x, 1.42, 0), 'spine')
        sk.joint('forearm_' + side, (x * 1.05, 1.12, 0.02), 'arm_' + side)
    sk.joint('gun', (0.2625, 0.84, 0.06), 'forearm_right')
    for side, x in (('left', -0.11), ('right', 0.11)):
        sk.joint('leg_' + side, (x, 0.92, 0), 'hips')
        sk.joint('shin_' + side, (x, 0.5, 0.01), 'leg_' + side)

    def weigh(part, p):
        y = p[1]
        if part == 'body':
            spine = smoothstep(0.98, 1.3, y)
            return {'hips': 1 - spine, 'spine': spine}
        if part == 'head':
            head = smoothstep(1.44, 1.56, y)
            return {'spine': 1 - head, 'head': head}
        if part == 'gun':
            return {'gun': 1.0}
        if part.startswith('arm_'):
            side = part[4:]
            fore = smoothstep(1.17, 1.07, y)
            spine = (1 - fore) * 0.4 * smoothstep(1.3, 1.46, y)
            return {'forearm_' + side: fore, 'arm_' + side: 1 - fore - spine, 'spine': spine}
        side = part[4:]
        shin = smoothstep(0.57, 0.43, y)
        hips = (1 - shin) * 0.4 * smoothstep(0.8, 0.96, y)
        return {'shin_' + side: shin, 'leg_' + side: 1 - shin - hips, 'hips': hips}
    sk.weigh = weigh

    def arms(q, right, fore, aim, left=-0.2, left_fore=-0.3, left_yaw=0.0):
        """The right arm's swing and elbow, the rifle's pitch in the world (- muzzle up), the left arm."""
        q['arm_right'] = turns(('x', right))
        q['forearm_right'] = turns(('x', fore))
        q['gun'] = turns(('x', aim - right - fore))
        q['arm_left'] = turns(('y', left_yaw), ('x', left))
        q['forearm_left'] = turns(('x', left_fore))
        return q

    def idle(ph):
        w = 2 * math.pi * ph
        q = arms({'head': turns(('y', 0.3 * math.sin(w)))}, -0.2, -0.9, -0.6, -0.1, -0.2)
        return q, (0, 0.004 * math.sin(2 * w), 0)

    def stride(ph, run):
        w = 2 * math.pi * ph
        legs, swing = (0.8 if run else 0.45) * math.sin(w), (0.6 if run else 0.3) * math.sin(w)
        q = {'leg_left': turns(('x', legs)), 'leg_right': turns(('x', -legs)),
             'shin_left': turns(('x', (1.1 if run else 0.6) * max(0.0, -math.cos(w)))),
             'shin_right': turns(('x', (1.1 if run else 0.6) * max(0.0, math.cos(w)))),
             'spine': turns(('x', 0.15 if run else 0.03))}
        arms(q, -0.3, -1.2 if run else -1.0, -0.5 if run else -0.3, -swing, -0.6 if run else -0.3)
        return q, (0, (0.03 if run else 0.012) * abs(math.sin(w)), 0)

    def shoot(ph):
        kick = 0.12 * max(0.0, math.sin(2 * math.pi * ph))   # the shot's kick climbs the muzzle
        q = arms({'head': turns(('x', 0.08)), 'spine': turns(('x', -0.1 * kick))}, -1.45 + kick, -0.1, -0.05 - kick * 0.5,
                 -1.3, -0.5, 0.55)
        return q, (0, 0, 0)

    def reload(ph):
        work = 0.5 + 0.5 * math.sin(4 * math.pi * ph)   # the left hand works the magazine
        q = arms({'head': turns(('x', 0.35)), 'spine': turns(('x', 0.1))}, -0.5, -0.8, 0.35, -0.9, -0.4 - 0.7 * work,
                 0.5)
        return q, (0, 0, 0)

    def death(ph):
        # Onto the back: arms flung out on the ground with the rifle in the hand, a knee up.
        d = smoothstep(0, 1, ph * 1.25)
        q = {'hips': turns(('x', -1.5 * d)), 'leg_left': turns(('x', -0.5 * d)), 'shin_left': turns(('x', 0.6 * d)),
             'shin_right': turns(('x', 0.1 * d)), 'arm_left': turns(('z', -1.2 * d)), 'arm_right': turns(('z', 1.1 * d)),
             'head': turns(('x', 0.2 * d))}
        return q, (0, -0.74 * d, -0.25 * d)

    for clip, motion in (('idle', idle), ('walk', lambda ph: stride(ph, False)), ('run', lambda ph: stride(ph, True)),
                         ('shoot', shoot), ('reload', reload), ('death', death)):
        sk.clip(clip, motion)
    return sk


# --- colours -------------------------------------------------------------------------------

BLACK = (0.05, 0.05, 0.05)
DARK = (0.12, 0.11, 0.10)
CREAM = (0.93, 0.89, 0.80)
ANTLER = (0.80, 0.70, 0.54)
HOOF = (0.16, 0.13, 0.11)
PINK = (0.78, 0.52, 0.54)
SKIN = (0.86, 0.66, 0.52)
SKIN_DARK = (0.55, 0.38, 0.28)
STEEL = (0.20, 0.21, 0.23)
GUNMETAL = (0.13, 0.135, 0.145)
WOOD = (0.50, 0.30, 0.15)
WOOD_DARK = (0.33, 0.20, 0.11)
BARK = (0.38, 0.27, 0.18)
BIRCH = (0.88, 0.86, 0.80)
LEAF = (1.0, 1.0, 1.0)   # tinted: the scene's leaf green


def shade(k): return (k, k, k)


# --- four-legged animals ---------------------------------------------------------------------

class Shape:
    """A quadruped's measurements in metres; length along z, width x, height y."""

    def __init__(self, **kw):
        self.body_c = (0, 0.55, 0)          # centre of the trunk
        self.body_r = (0.2, 0.18, 0.45)     # its radii
        self.chest = 1.0                    # the front of the trunk scaled (a bear's or gorilla's bulk)
        self.hip_y, self.shoulder_y = 0.6, 0.6
        self.hip_z, self.shoulder_z = -0.32, 0.3
        self.leg_x = 0.12
        self.leg_r = 0.05                   # thigh radius
        self.shin_r = 0.03
        self.foot = HOOF
        self.neck_from = (0, 0.7, 0.35)
        self.head_c = (0, 0.95, 0.55)
        self.head_r = (0.09, 0.09, 0.12)
        self.neck_r = 0.07
        self.tail_root = (0, 0.62, -0.44)
        self.tail_dir = (0, -0.3, -0.3)
        self.tail_r = 0.04
        for k, v in kw.items():
            setattr(self, k, v)


def quadruped(name, s, belly=1.2):
    m = Model(name)
    m.part('body', s.body_c)
    m.ellipsoid(s.body_c, s.body_r, shade(1.0), 'body', TINT, 8, 5)
    # The chest: the trunk's front a little fuller; the belly lighter.
    front = add(s.body_c, (0, 0.02 * s.chest, s.body_r[2] * 0.45))
    m.ellipsoid(front, (s.body_r[0] * 1.02 * s.chest, s.body_r[1] * 1.02 * s.chest, s.body_r[2] * 0.55), shade(1.0), 'body',
                TINT, 8, 5)
    m.ellipsoid(add(s.body_c, (0, -s.body_r[1] * 0.4, 0)), (s.body_r[0] * 0.82, s.body_r[1] * 0.62, s.body_r[2] * 0.8),
                shade(belly), 'body', TINT, 10, 5)
    # Head and neck move together about the neck's base.
    m.part('head', s.neck_from)
    m.frustum(s.neck_from, s.head_c, s.neck_r * 1.25, s.neck_r, shade(1.0), 'head', TINT, 8)
    m.ellipsoid(s.head_c, s.head_r, shade(1.0), 'head', TINT, 8, 5)
    eye = add(s.head_c, (s.head_r[0] * 0.78, s.head_r[1] * 0.3, s.head_r[2] * 0.35))
    for sx in (1, -1):
        m.ellipsoid(hadamard(eye, (sx, 1, 1)), (0.014, 0.014, 0.014), BLACK, 'head', FIXED, 5, 3)
    # Legs: thigh and shin, hanging from hip or shoulder to the ground.
    for part, x, y, z, front in (('leg_front_left', -s.leg_x, s.shoulder_y, s.shoulder_z, True),
                                 ('leg_front_right', s.leg_x, s.shoulder_y, s.shoulder_z, True),
                                 ('leg_back_left', -s.leg_x, s.hip_y, s.hip_z, False),
                                 ('leg_back_right', s.leg_x, s.hip_y, s.hip_z, False)):
        m.part(part, (x, y, z))
        knee = (x, y * 0.45, z + (0.0 if front else -0.03))
        m.frustum((x, y + s.leg_r * 0.5, z), knee, s.leg_r * (1.0 if front else 1.2), s.shin_r * 1.2, shade(1.0), part, TINT, 7)
        m.frustum(knee, (x, 0.05, z + 0.01), s.shin_r * 1.2, s.shin_r, shade(0.95), part, TINT, 6)
        m.frustum((x, 0.0, z + 0.015), (x, 0.06, z + 0.01), s.shin_r * 1.35, s.shin_r * 1.05, s.foot, part, FIXED, 6)
    m.part('tail', s.tail_root)
    m.skeleton = quadruped_skeleton(name, s)
    return m


def snout(m, s, length, r, colour=shade(1.0), tint=TINT, down=0.25):
    base = add(s.head_c, (0, -s.head_r[1] * 0.25, s.head_r[2] * 0.6))
    tip = add(base, (0, -length * down, length))
    m.frustum(base, tip, r, r * 0.6, colour, 'head', tint, 8)
    m.ellipsoid(tip, (r * 0.45, r * 0.35, r * 0.3), BLACK, 'head', FIXED, 6, 3)
    return tip


def ears(m, s, height, width, colour=shade(0.9), tint=TINT, back=0.3, spread=0.55, tilt=0.25):
    for sx in (1, -1):
        base = add(s.head_c, (sx * s.head_r[0] * spread, s.head_r[1] * 0.7, -s.head_r[2] * back))
        m.frustum(base, add(base, (sx * height * tilt, height, -height * 0.15)), width, 0, colour, 'head', tint, 4,
                  squash=0.45)


def round_ears(m, s, r, colour=shade(0.8)):
    for sx in (1, -1):
        m.ellipsoid(add(s.head_c, (sx * s.head_r[0] * 0.72, s.head_r[1] * 0.85, -s.head_r[2] * 0.35)), (r, r, r * 0.55),
                    colour, 'head', TINT, 7, 4)


def bushy_tail(m, s, count, r0, r1, colour=shade(1.0), tip=None):
    """A tail of overlapping ellipsoids along `s.tail_dir`, thickest in the middle."""
    for i in range(count):
        u = (i + 0.5) / count
        c = add(s.tail_root, mul(s.tail_dir, u))
        r = r0 + (r1 - r0) * math.sin(math.pi * min(1.0, u * 1.2))
        last = i == count - 1
        m.ellipsoid(c, (r, r, length(s.tail_dir) / count * 0.9), tip if (last and tip) else colour, 'tail',
                    FIXED if (last and tip) else TINT, 8, 5)


def deer():
    s = Shape(body_c=(0, 0.98, -0.05), body_r=(0.2, 0.2, 0.48), hip_y=1.0, shoulder_y=1.0, hip_z=-0.36, shoulder_z=0.3,
              leg_x=0.11, leg_r=0.06, shin_r=0.025, neck_from=(0, 1.08, 0.32), head_c=(0, 1.42, 0.5),
              head_r=(0.075, 0.08, 0.13), neck_r=0.065, tail_root=(0, 1.08, -0.52), tail_dir=(0, -0.06, -0.08))
    m = quadruped('deer', s, belly=1.35)
    snout(m, s, 0.13, 0.05, shade(0.85), down=0.45)
    ears(m, s, 0.13, 0.045, tilt=0.9, back=0.2, spread=0.6)
    # A white rump patch and tail.
    m.ellipsoid((0, 1.0, -0.5), (0.13, 0.13, 0.05), CREAM, 'body', FIXED, 8, 4)
    m.ellipsoid(add(s.tail_root, s.tail_dir), (0.04, 0.07, 0.035), CREAM, 'tail', FIXED, 6, 4)
    # Antlers: a beam each side sweeping up and back, with three tines.
    for sx in (1, -1):
        base = add(s.head_c, (sx * 0.04, 0.07, -0.04))
        mid = add(base, (sx * 0.12, 0.16, -0.06))
        top = add(mid, (sx * 0.06, 0.16, 0.02))
        m.frustum(base, mid, 0.018, 0.014, ANTLER, 'head', FIXED, 5)
        m.frustum(mid, top, 0.014, 0.008, ANTLER, 'head', FIXED, 5)
        m.frustum(add(base, (sx * 0.04, 0.06, -0.02)), add(base, (sx * 0.06, 0.14, 0.09)), 0.011, 0, ANTLER, 'head', FIXED, 4)
        m.frustum(mid, add(mid, (sx * 0.02, 0.1, 0.08)), 0.01, 0, ANTLER, 'head', FIXED, 4)
        m.frustum(top, add(top, (sx * 0.03, 0.08, -0.05)), 0.008, 0, ANTLER, 'head', FIXED, 4)
    return m


def fox():
    s = Shape(body_c=(0, 0.33, -0.02), body_r=(0.1, 0.1, 0.25), hip_y=0.33, shoulder_y=0.33, hip_z=-0.18, shoulder_z=0.16,
              leg_x=0.06, leg_r=0.035, shin_r=0.016, foot=BLACK, neck_from=(0, 0.37, 0.18), head_c=(0, 0.45, 0.28),
              head_r=(0.07, 0.06, 0.07), neck_r=0.05, tail_root=(0, 0.36, -0.26), tail_dir=(0, -0.14, -0.38))
    m = quadruped('fox', s, belly=1.0)
    snout(m, s, 0.1, 0.035, shade(1.0), down=0.2)
    ears(m, s, 0.08, 0.035, back=0.15, spread=0.6, tilt=0.35)
    m.ellipsoid((0, 0.3, 0.18), (0.06, 0.08, 0.05), CREAM, 'body', FIXED, 8, 5)   # white chest
    m.ellipsoid(add(s.head_c, (0, -0.03, 0.05)), (0.055, 0.03, 0.05), CREAM, 'head', FIXED, 7, 4)  # white cheeks
    bushy_tail(m, s, 4, 0.045, 0.075, tip=CREAM)
    return m


def wolf():
    s = Shape(body_c=(0, 0.52, -0.02), body_r=(0.16, 0.15, 0.36), chest=1.12, hip_y=0.52, shoulder_y=0.55, hip_z=-0.26,
              shoulder_z=0.24, leg_x=0.085, leg_r=0.05, shin_r=0.022, foot=DARK, neck_from=(0, 0.6, 0.26),
              head_c=(0, 0.7, 0.42), head_r=(0.085, 0.08, 0.1), neck_r=0.085, tail_root=(0, 0.58, -0.37),
              tail_dir=(0, -0.28, -0.14))
    m = quadruped('wolf', s, belly=1.4)
    snout(m, s, 0.13, 0.045, shade(1.25), down=0.15)
    ears(m, s, 0.08, 0.035, back=0.2, spread=0.55, tilt=0.2)
    m.ellipsoid((0, 0.55, 0.22), (0.17, 0.17, 0.14), shade(1.05), 'body', TINT, 8, 4)   # the ruff
    bushy_tail(m, s, 3, 0.045, 0.06)
    return m


def cheetah():
    s = Shape(body_c=(0, 0.55, -0.02), body_r=(0.13, 0.13, 0.38), hip_y=0.56, shoulder_y=0.58, hip_z=-0.28, shoulder_z=0.26,
              leg_x=0.075, leg_r=0.045, shin_r=0.018, foot=shade(0.2), neck_from=(0, 0.62, 0.28), head_c=(0, 0.72, 0.44),
              head_r=(0.07, 0.065, 0.075), neck_r=0.06, tail_root=(0, 0.6, -0.4), tail_dir=(0, -0.42, -0.22))
    m = quadruped('cheetah', s, belly=1.3)
    snout(m, s, 0.04, 0.04, shade(1.2), down=0.3)
    round_ears(m, s, 0.025)
    # Black tear lines from the eyes.
    for sx in (1, -1):
        m.box(add(s.head_c, (sx * 0.045, -0.025, 0.06)), (0.006, 0.03, 0.006), BLACK, 'head', FIXED)
    # Spots over the back, flanks and legs.
    for i in range(32):
        u, v = hash01(3, i), hash01(5, i)
        a = (u - 0.5) * 2.9
        z = s.body_c[2] - s.body_r[2] * 0.85 + v * s.body_r[2] * 1.7
        k = math.sqrt(max(0.0, 1 - ((z - s.body_c[2]) / s.body_r[2]) ** 2))
        p = (math.sin(a) * s.body_r[0] * k * 1.01, s.body_c[1] + math.cos(a) * s.body_r[1] * k * 1.01, z)
        m.ellipsoid(p, (0.02, 0.02, 0.02), BLACK, 'body', FIXED, 4, 2)
    for leg, (x, z) in (('leg_front_left', (-s.leg_x, s.shoulder_z)), ('leg_front_right', (s.leg_x, s.shoulder_z)),
                        ('leg_back_left', (-s.leg_x, s.hip_z)), ('leg_back_right', (s.leg_x, s.hip_z))):
        for j in range(3):
            sx = 1 if x > 0 else -1
            m.ellipsoid((x + sx * 0.03, 0.48 - j * 0.09, z + 0.01 * j), (0.012, 0.014, 0.012), BLACK, leg, FIXED, 4, 2)
    # A thin tail, spotted, ringed black towards its end.
    tip = add(s.tail_root, s.tail_dir)
    m.frustum(s.tail_root, tip, 0.02, 0.014, shade(1.0), 'tail', TINT, 6)
    for j in range(3):
        c = add(s.tail_root, mul(s.tail_dir, 0.7 + j * 0.12))
        m.ellipsoid(c, (0.019, 0.019, 0.019), BLACK, 'tail', FIXED, 6, 3)
    return m


def hippo():
    s = Shape(body_c=(0, 0.8, -0.15), body_r=(0.72, 0.58, 1.2), hip_y=0.55, shoulder_y=0.55, hip_z=-0.9, shoulder_z=0.55,
              leg_x=0.42, leg_r=0.19, shin_r=0.15, foot=shade(0.25), neck_from=(0, 0.95, 0.85), head_c=(0, 0.95, 1.2),
              head_r=(0.4, 0.32, 0.38), neck_r=0.45, tail_root=(0, 0.95, -1.33), tail_dir=(0, -0.2, -0.12), tail_r=0.04)
    m = quadruped('hippo', s, belly=1.15)
    # The broad muzzle, its pink mouth line, nostrils and eyes on top, small ears.
    m.ellipsoid((0, 0.82, 1.5), (0.42, 0.3, 0.28), shade(1.0), 'head', TINT, 8, 5)
    m.box((0, 0.66, 1.62), (0.36, 0.03, 0.14), PINK, 'head', FIXED)
    for sx in (1, -1):
        m.ellipsoid((sx * 0.13, 1.1, 1.68), (0.05, 0.03, 0.04), BLACK, 'head', FIXED, 6, 3)
        m.ellipsoid((sx * 0.26, 1.27, 1.15), (0.07, 0.07, 0.06), shade(1.0), 'head', TINT, 7, 4)
        m.ellipsoid((sx * 0.28, 1.31, 1.2), (0.03, 0.03, 0.03), BLACK, 'head', FIXED, 5, 3)
        m.ellipsoid((sx * 0.25, 1.3, 0.95), (0.05, 0.07, 0.035), shade(0.85), 'head', TINT, 6, 3)
        m.box((sx * 0.2, 0.62, 1.7), (0.025, 0.05, 0.025), CREAM, 'head', FIXED)  # tusks
    m.frustum(s.tail_root, add(s.tail_root, s.tail_dir), 0.05, 0.02, shade(1.0), 'tail', TINT, 5)
    return m


def bear():
    s = Shape(body_c=(0, 0.95, -0.1), body_r=(0.5, 0.45, 0.82), chest=1.1, hip_y=0.85, shoulder_y=0.95, hip_z=-0.6,
              shoulder_z=0.45, leg_x=0.3, leg_r=0.16, shin_r=0.11, foot=DARK, neck_from=(0, 1.05, 0.6),
              head_c=(0, 1.05, 0.92), head_r=(0.24, 0.22, 0.24), neck_r=0.3, tail_root=(0, 1.05, -0.9),
              tail_dir=(0, -0.06, -0.06))
    m = quadruped('bear', s, belly=1.1)
    m.ellipsoid((0, 1.3, 0.3), (0.42, 0.22, 0.36), shade(1.0), 'body', TINT, 8, 5)   # the shoulder hump
    snout(m, s, 0.2, 0.1, (0.62, 0.48, 0.34), FIXED, down=0.2)
    round_ears(m, s, 0.07)
    m.ellipsoid(add(s.tail_root, s.tail_dir), (0.07, 0.07, 0.06), shade(1.0), 'tail', TINT, 6, 4)
    return m


def gorilla():
    # Walks on its knuckles: long arms as the front legs, short legs behind.
    s = Shape(body_c=(0, 1.0, -0.05), body_r=(0.38, 0.42, 0.42), chest=1.15, hip_y=0.72, shoulder_y=1.28, hip_z=-0.3,
              shoulder_z=0.2, leg_x=0.3, leg_r=0.13, shin_r=0.1, foot=DARK, neck_from=(0, 1.3, 0.25),
              head_c=(0, 1.42, 0.42), head_r=(0.17, 0.19, 0.17), neck_r=0.16, tail_root=(0, 0.9, -0.45), tail_dir=(0, 0, -0.01))
    m = quadruped('gorilla', s, belly=0.85)
    m.ellipsoid((0, 1.28, 0.12), (0.5, 0.25, 0.3), shade(1.0), 'body', TINT, 8, 5)       # heavy shoulders
    m.ellipsoid((0, 1.12, -0.28), (0.3, 0.18, 0.2), (0.62, 0.62, 0.63), 'body', FIXED, 8, 4)  # the silver back
    face = add(s.head_c, (0, -0.03, 0.13))
    m.ellipsoid(face, (0.12, 0.12, 0.07), (0.13, 0.12, 0.12), 'head', FIXED, 8, 5)
    m.box(add(s.head_c, (0, 0.07, 0.15)), (0.13, 0.025, 0.04), (0.1, 0.09, 0.09), 'head', FIXED)  # brow ridge
    m.ellipsoid(add(s.head_c, (0, 0.14, -0.04)), (0.12, 0.1, 0.12), shade(1.0), 'head', TINT, 7, 4)  # crest
    for sx in (1, -1):
        m.ellipsoid(add(s.head_c, (sx * 0.05, 0.035, 0.185)), (0.015, 0.012, 0.01), (0.35, 0.22, 0.1), 'head', FIXED, 5, 3)
    return m


# --- people with rifles ----------------------------------------------------------------------------

def person(name, shirt, trousers, hat, extra):
    """Legs, torso, arms, head and a rifle in the right hand; `shirt` is tinted by the scene."""
    m = Model(name)
    m.part('body', (0, 0.9, 0))
    boots = (0.17, 0.12, 0.08)
    for part, x in (('leg_left', -0.11), ('leg_right', 0.11)):
        m.part(part, (x, 0.92, 0))
        m.frustum((x, 0.95, 0), (x, 0.5, 0.01), 0.085, 0.07, trousers, part, FIXED, 7)
        m.frustum((x, 0.5, 0.01), (x, 0.1, 0), 0.07, 0.055, trousers, part, FIXED, 7)
        m.box((x, 0.06, 0.04), (0.06, 0.06, 0.12), boots, part, FIXED)
    m.frustum((0, 0.9, 0), (0, 1.45, 0), 0.17, 0.2, shade(1.0), 'body', TINT, 8, squash=0.7)   # torso
    m.ellipsoid((0, 1.45, 0), (0.21, 0.07, 0.13), shade(1.0), 'body', TINT, 8, 4)              # shoulders
    m.box((0, 0.93, 0), (0.18, 0.035, 0.12), (0.2, 0.15, 0.1), 'body', FIXED)                  # belt
    for part, x in (('arm_left', -0.25), ('arm_right', 0.25)):
        m.part(part, (x, 1.42, 0))
        m.frustum((x, 1.44, 0), (x * 1.05, 1.12, 0.02), 0.06, 0.05, shade(1.0), part, TINT, 6)
        m.frustum((x * 1.05, 1.12, 0.02), (x * 1.05, 0.86, 0.04), 0.05, 0.042, shade(0.92), part, TINT, 6)
        m.ellipsoid((x * 1.05, 0.82, 0.04), (0.04, 0.05, 0.045), SKIN, part, FIXED, 6, 4)
    m.part('head', (0, 1.5, 0))
    m.frustum((0, 1.48, 0), (0, 1.58, 0), 0.05, 0.05, SKIN, 'head', FIXED, 6)
    m.ellipsoid((0, 1.67, 0.01), (0.1, 0.12, 0.11), SKIN, 'head', FIXED, 8, 5)
    for sx in (1, -1):
        m.box((sx * 0.04, 1.69, 0.105), (0.014, 0.01, 0.006), BLACK, 'head', FIXED)
    extra(m)
    if hat:
        hat(m)
    # The rifle hangs from the right hand, muzzle down, and comes up with the arm.
    m.part('gun', (0.25, 1.42, 0))
    m.box((0.27, 0.84, 0.1), (0.02, 0.05, 0.2), WOOD_DARK, 'gun', FIXED)
    m.frustum((0.27, 0.86, 0.28), (0.27, 0.86, 0.75), 0.012, 0.01, STEEL, 'gun', FIXED, 5)
    m.box((0.27, 0.8, -0.18), (0.022, 0.06, 0.1), WOOD_DARK, 'gun', FIXED)
    m.box((0.27, 0.89, 0.12), (0.015, 0.022, 0.09), STEEL, 'gun', FIXED)
    m.skeleton = person_skeleton()
    return m


def poacher():
    def extra(m):
        # A dark balaclava over the head and a bandolier across the chest.
        m.ellipsoid((0, 1.7, 0.0), (0.106, 0.1, 0.115), (0.1, 0.1, 0.1), 'head', FIXED, 8, 4)
        with m.transformed(about((0.0, 1.18, 0.0), rotation('z', -30))):
            m.box((0.0, 1.18, 0.0), (0.035, 0.33, 0.145), (0.28, 0.2, 0.12), 'body', FIXED)
    def hat(m):
        m.ellipsoid((0, 1.76, 0), (0.105, 0.06, 0.115), (0.15, 0.14, 0.12), 'head', FIXED, 9, 4)   # a knitted cap
    return person('poacher', None, (0.2, 0.2, 0.18), hat, extra)


def ranger():
    def extra(m):
        m.box((0.1, 1.33, 0.16), (0.03, 0.03, 0.01), (0.85, 0.7, 0.2), 'body', FIXED)        # badge
        for sx in (1, -1):
            m.box((sx * 0.1, 1.22, 0.15), (0.05, 0.04, 0.015), shade(0.8), 'body', TINT)    # pockets
    def hat(m):
        tan = (0.62, 0.5, 0.33)
        m.frustum((0, 1.76, 0), (0, 1.77, 0), 0.23, 0.23, tan, 'head', FIXED, 12)           # wide brim
        m.frustum((0, 1.76, 0), (0, 1.87, 0), 0.12, 0.1, tan, 'head', FIXED, 10)
        m.frustum((0, 1.78, 0), (0, 1.8, 0), 0.125, 0.12, (0.3, 0.2, 0.1), 'head', FIXED, 10)  # band
    return person('ranger', None, (0.58, 0.5, 0.34), hat, extra)


# --- guns: muzzle along +z, lengths in metres ---------------------------------------------------------

def gun_base(name):
    m = Model(name)
    m.stands = True   # modelled about the bore; set on the ground like every other model
    return m


def scope(m, z0, z1, y, r, colour=GUNMETAL):
    m.frustum((0, y, z0), (0, y, z0 + 0.06), r * 1.35, r * 1.35, colour, 'body', FIXED, 8)
    m.frustum((0, y, z0 + 0.06), (0, y, z1 - 0.07), r, r, colour, 'body', FIXED, 8)
    m.frustum((0, y, z1 - 0.07), (0, y, z1), r * 1.5, r * 1.5, colour, 'body', FIXED, 8)
    for z in (z0 + 0.1, z1 - 0.12):
        m.box((0, y - r - 0.012, z), (0.012, 0.014, 0.012), colour, 'body', FIXED)
    m.frustum((0, y, z1), (0, y, z1 + 0.002), r * 1.2, r * 1.2, (0.2, 0.35, 0.5), 'body', FIXED, 8)   # lens


def bolt_rifle(name, stock, metal, length_m, barrel_r, scope_r, thumbhole=False, bipod=False, brake=False,
               box_mag=False):
    m = gun_base(name)
    back = -length_m * 0.42
    m.box((0, 0.0, back + 0.17), (0.022, 0.06, 0.17), stock, 'body', FIXED)                 # butt
    m.box((0, -0.035, back + 0.02), (0.024, 0.085, 0.02), (0.1, 0.1, 0.1), 'body', FIXED)   # butt pad
    m.box((0, 0.01, back + 0.42), (0.024, 0.035, 0.15), stock, 'body', FIXED)               # wrist
    m.box((0, -0.04, back + 0.37), (0.02, 0.05, 0.035), stock, 'body', FIXED)               # grip
    if thumbhole:
        m.box((0, 0.055, back + 0.3), (0.022, 0.015, 0.12), stock, 'body', FIXED)
    m.box((0, 0.015, back + 0.75), (0.026, 0.03, 0.2), stock, 'body', FIXED)                # fore-end
    m.box((0, 0.045, back + 0.58), (0.02, 0.02, 0.12), metal, 'body', FIXED)                # receiver
    m.frustum((0.028, 0.055, back + 0.56), (0.06, 0.05, back + 0.52), 0.006, 0.006, metal, 'body', FIXED, 5)  # bolt
    m.ellipsoid((0.065, 0.05, back + 0.52), (0.012, 0.012, 0.012), metal, 'body', FIXED, 5, 3)
    m.box((0, -0.028, back + 0.52), (0.005, 0.02, 0.03), metal, 'body', FIXED)              # trigger guard
    muzzle = length_m * 0.58
    m.frustum((0, 0.045, back + 0.66), (0, 0.045, muzzle), barrel_r * 1.2, barrel_r, metal, 'body', FIXED, 8)
    if brake:
        m.box((0, 0.045, muzzle - 0.04), (barrel_r * 2.2, barrel_r * 1.5, 0.045), metal, 'body', FIXED)
    if box_mag:
        m.box((0, -0.03, back + 0.6), (0.02, 0.055, 0.045), metal, 'body', FIXED)
    if bipod:
        for sx in (1, -1):
            m.frustum((sx * 0.01, 0.0, back + 0.9), (sx * 0.04, -0.12, back + 1.0), 0.006, 0.005, metal, 'body', FIXED, 4)
    scope(m, back + 0.47, back + 0.8, 0.105, scope_r)
    return m


def sniper():      # a hunting rifle: walnut stock, blued barrel, a long scope
    return bolt_rifle('gun_sniper', WOOD, STEEL, 1.1, 0.011, 0.02)


def sniper2():     # a black synthetic tactical rifle with a bipod
    return bolt_rifle('gun_sniper2', (0.1, 0.1, 0.1), GUNMETAL, 1.05, 0.012, 0.022, bipod=True, box_mag=True)


def accuracyl96():  # olive green thumbhole stock, a fat scope
    return bolt_rifle('gun_accuracyl96', (0.33, 0.38, 0.22), GUNMETAL, 1.1, 0.012, 0.026, thumbhole=True, bipod=True,
                      box_mag=True)


def sniperbarrett():  # huge: muzzle brake, box magazine, a carry handle
    m = gun_base('gun_sniperbarrett')
    tan = (0.55, 0.48, 0.34)
    m.box((0, 0.04, -0.2), (0.03, 0.06, 0.32), tan, 'body', FIXED)            # receiver
    m.box((0, -0.01, -0.5), (0.026, 0.07, 0.06), tan, 'body', FIXED)          # butt
    m.box((0, -0.07, -0.12), (0.022, 0.06, 0.035), GUNMETAL, 'body', FIXED)   # grip
    m.box((0, -0.06, 0.03), (0.025, 0.07, 0.05), GUNMETAL, 'body', FIXED)     # magazine
    m.box((0, 0.04, 0.25), (0.034, 0.045, 0.15), tan, 'body', FIXED)          # handguard
    m.frustum((0, 0.05, 0.3), (0, 0.05, 0.65), 0.016, 0.014, GUNMETAL, 'body', FIXED, 8)
    m.box((0, 0.05, 0.66), (0.04, 0.025, 0.05), GUNMETAL, 'body', FIXED)      # the brake
    for sx in (1, -1):
        m.frustum((sx * 0.015, 0.0, 0.34), (sx * 0.05, -0.15, 0.42), 0.008, 0.007, GUNMETAL, 'body', FIXED, 4)
    scope(m, -0.22, 0.12, 0.14, 0.028)
    return m


def ak47():
    m = gun_base('gun_ak47')
    m.box((0, 0.0, -0.33), (0.02, 0.05, 0.13), WOOD, 'body', FIXED)           # stock
    m.box((0, 0.03, -0.08), (0.024, 0.035, 0.13), STEEL, 'body', FIXED)       # receiver
    m.box((0, -0.045, -0.12), (0.018, 0.045, 0.025), WOOD, 'body', FIXED)     # grip
    with m.transformed(about((0, -0.03, 0.02), rotation('x', -18))):           # the curved magazine
        m.box((0, -0.09, 0.02), (0.017, 0.06, 0.03), (0.55, 0.32, 0.14), 'body', FIXED)
    m.box((0, 0.02, 0.14), (0.026, 0.03, 0.09), WOOD, 'body', FIXED)          # handguard
    m.frustum((0, 0.03, 0.05), (0, 0.03, 0.45), 0.011, 0.009, STEEL, 'body', FIXED, 7)
    m.frustum((0, 0.058, 0.05), (0, 0.058, 0.25), 0.01, 0.01, STEEL, 'body', FIXED, 6)  # gas tube
    m.box((0, 0.075, 0.42), (0.004, 0.02, 0.006), STEEL, 'body', FIXED)       # front sight
    return m


def m4():
    m = gun_base('gun_m4')
    black = (0.09, 0.09, 0.1)
    m.box((0, 0.0, -0.3), (0.022, 0.045, 0.09), black, 'body', FIXED)         # stock
    m.frustum((0, 0.03, -0.22), (0, 0.03, -0.1), 0.012, 0.012, black, 'body', FIXED, 6)
    m.box((0, 0.025, -0.02), (0.022, 0.04, 0.1), black, 'body', FIXED)        # receiver
    m.box((0, -0.045, -0.06), (0.017, 0.045, 0.02), black, 'body', FIXED)     # grip
    m.box((0, -0.08, 0.04), (0.016, 0.06, 0.022), black, 'body', FIXED)       # straight magazine
    m.box((0, 0.03, 0.18), (0.026, 0.03, 0.1), black, 'body', FIXED)          # handguard
    m.box((0, 0.07, -0.02), (0.01, 0.008, 0.18), black, 'body', FIXED)        # rail
    m.box((0, 0.095, -0.04), (0.008, 0.02, 0.03), black, 'body', FIXED)       # sight
    m.frustum((0, 0.03, 0.1), (0, 0.03, 0.42), 0.009, 0.009, black, 'body', FIXED, 7)
    m.box((0, 0.06, 0.32), (0.006, 0.03, 0.006), black, 'body', FIXED)        # front sight post
    return m


def mp5():
    m = gun_base('gun_mp5')
    black = (0.1, 0.1, 0.11)
    m.box((0, 0.0, -0.24), (0.015, 0.04, 0.07), black, 'body', FIXED)
    m.frustum((0, 0.035, -0.17), (0, 0.035, 0.12), 0.028, 0.028, black, 'body', FIXED, 8)   # round receiver
    m.box((0, -0.045, -0.05), (0.016, 0.045, 0.02), black, 'body', FIXED)
    with m.transformed(about((0, -0.02, 0.04), rotation('x', -12))):
        m.box((0, -0.085, 0.04), (0.012, 0.065, 0.018), black, 'body', FIXED)             # thin curved magazine
    m.frustum((0, 0.02, 0.1), (0, 0.02, 0.2), 0.025, 0.022, black, 'body', FIXED, 8)       # handguard
    m.frustum((0, 0.035, 0.2), (0, 0.035, 0.25), 0.008, 0.008, black, 'body', FIXED, 6)
    m.frustum((0, 0.075, 0.17), (0, 0.075, 0.2), 0.012, 0.012, black, 'body', FIXED, 6)   # hooded front sight
    return m


def shotgun():
    m = gun_base('gun_shotgun')
    m.box((0, -0.01, -0.36), (0.022, 0.055, 0.14), WOOD, 'body', FIXED)
    m.box((0, 0.02, -0.16), (0.024, 0.04, 0.08), GUNMETAL, 'body', FIXED)
    m.frustum((0, 0.04, -0.1), (0, 0.04, 0.5), 0.014, 0.014, GUNMETAL, 'body', FIXED, 8)       # barrel
    m.frustum((0, 0.01, -0.08), (0, 0.01, 0.42), 0.012, 0.012, GUNMETAL, 'body', FIXED, 8)     # magazine tube
    m.frustum((0, 0.01, 0.06), (0, 0.01, 0.22), 0.024, 0.024, WOOD, 'body', FIXED, 8)          # the pump
    for z in (0.09, 0.12, 0.15, 0.18):
        m.frustum((0, 0.01, z), (0, 0.01, z + 0.01), 0.026, 0.026, WOOD_DARK, 'body', FIXED, 8)
    m.ellipsoid((0, 0.058, 0.49), (0.005, 0.005, 0.005), (0.8, 0.75, 0.6), 'body', FIXED, 5, 3)   # bead sight
    return m


def m1911():
    m = gun_base('gun_m1911')
    m.box((0, 0.05, 0.02), (0.016, 0.02, 0.11), STEEL, 'body', FIXED)            # slide
    for z in (-0.07, -0.06, -0.05, -0.04):
        m.box((0, 0.05, z), (0.0165, 0.016, 0.002), GUNMETAL, 'body', FIXED)     # serrations
    with m.transformed(about((0, 0.02, -0.05), rotation('x', 18))):
        m.box((0, -0.035, -0.05), (0.015, 0.055, 0.025), STEEL, 'body', FIXED)   # frame
        m.box((0, -0.035, -0.05), (0.0155, 0.045, 0.02), WOOD, 'body', FIXED)    # grips
    m.box((0, 0.012, 0.0), (0.004, 0.018, 0.02), STEEL, 'body', FIXED)           # trigger guard
    m.frustum((0, 0.05, 0.13), (0, 0.05, 0.135), 0.007, 0.007, BLACK, 'body', FIXED, 6)  # muzzle
    return m


def hands():
    """First-person hands and sleeves: the right hand on the grip, the left under the fore-end."""
    m = Model('hands')
    sleeve = (0.3, 0.32, 0.22)
    m.frustum((0.06, -0.16, -0.45), (0.02, -0.05, -0.1), 0.045, 0.04, sleeve, 'body', FIXED, 7)
    m.ellipsoid((0.015, -0.035, -0.07), (0.03, 0.045, 0.045), SKIN, 'body', FIXED, 7, 4)
    m.frustum((-0.2, -0.2, -0.3), (-0.03, -0.02, 0.15), 0.045, 0.04, sleeve, 'body', FIXED, 7)
    m.ellipsoid((-0.02, -0.01, 0.17), (0.04, 0.03, 0.05), SKIN, 'body', FIXED, 7, 4)
    return m


# --- scenery -----------------------------------------------------------------------------------------

def tree_pine():
    m = Model('tree')
    m.frustum((0, 0, 0), (0, 3.0, 0), 0.32, 0.2, BARK, 'body', FIXED, 7)
    layers = ((1.8, 4.6, 2.0), (3.2, 6.2, 1.6), (4.6, 7.7, 1.15), (6.0, 8.8, 0.7))
    for i, (y0, y1, r) in enumerate(layers):
        m.frustum((0, y0, 0), (0, y1, 0), r, 0, shade(0.8 + 0.08 * i), 'body', TINT, 9)
    return m


def tree_oak():
    m = Model('tree_broadleaf')
    m.frustum((0, 0, 0), (0, 3.5, 0), 0.35, 0.25, BARK, 'body', FIXED, 7)
    m.frustum((0, 2.8, 0), (0.9, 4.2, 0.2), 0.16, 0.1, BARK, 'body', FIXED, 5)
    m.frustum((0, 3.0, 0), (-0.7, 4.4, -0.3), 0.15, 0.1, BARK, 'body', FIXED, 5)
    blobs = ((0, 5.4, 0, 1.9), (1.2, 4.7, 0.3, 1.3), (-1.1, 4.9, -0.4, 1.35), (0.2, 4.6, 1.1, 1.2), (-0.2, 4.7, -1.1, 1.2),
             (0.3, 6.4, 0.2, 1.2))
    for i, (x, y, z, r) in enumerate(blobs):
        m.ellipsoid((x, y, z), (r, r * 0.85, r), shade(0.85 + 0.05 * (i % 3)), 'body', TINT, 6, 4, 0.12, 11 + i)
    return m


def tree_acacia():
    m = Model('tree_acacia')
    m.frustum((0, 0, 0), (0.3, 3.2, 0), 0.25, 0.16, BARK, 'body', FIXED, 6)
    for dx, dz in ((1.4, 0.3), (-1.2, 0.5), (0.2, -1.3)):
        m.frustum((0.3, 3.0, 0), (0.3 + dx, 4.6, dz), 0.13, 0.07, BARK, 'body', FIXED, 5)
    m.ellipsoid((0.3, 5.0, 0), (2.8, 0.45, 2.5), shade(0.95), 'body', TINT, 12, 4, 0.1, 5)
    m.ellipsoid((0.9, 4.75, 0.6), (1.6, 0.35, 1.4), shade(0.85), 'body', TINT, 10, 4, 0.1, 6)
    return m


def rock():
    m = Model('rock')
    m.ellipsoid((0, 0.42, 0), (0.5, 0.58, 0.5), shade(1.0), 'body', TINT, 8, 5, 0.18, 7)
    m.ellipsoid((0.32, 0.2, 0.25), (0.25, 0.26, 0.22), shade(0.88), 'body', TINT, 6, 4, 0.2, 9)
    return m


def bush():
    m = Model('bush')
    for i, (x, y, z, r) in enumerate(((0, 0.47, 0, 0.55), (0.42, 0.36, 0.12, 0.4), (-0.38, 0.37, -0.1, 0.42))):
        m.ellipsoid((x, y, z), (r, r * 0.85, r), shade(0.85 + 0.08 * i), 'body', TINT, 6, 3, 0.15, 21 + i)
    return m


MODELS = {
    'deer': deer, 'fox': fox, 'wolf': wolf, 'cheetah': cheetah, 'hippo': hippo, 'gorilla': gorilla, 'bear': bear,
    'poacher': poacher, 'ranger': ranger,
    'gun_sniper': sniper, 'gun_sniper2': sniper2, 'gun_accuracyl96': accuracyl96, 'gun_sniperbarrett': sniperbarrett,
    'gun_ak47': ak47, 'gun_m4': m4, 'gun_mp5': mp5, 'gun_shotgun': shotgun, 'gun_m1911': m1911, 'hands': hands,
    'tree': tree_pine, 'tree_broadleaf': tree_oak, 'tree_acacia': tree_acacia, 'rock': rock, 'bush': bush,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'assets', 'models')
    os.makedirs(out, exist_ok=True)
    for name, make in MODELS.items():
        model = make()
        with open(os.path.join(out, name + '.gltf'), 'w') as f:
            f.write(model.gltf())
            f.write('\n')
    print('wrote %d models to %s' % (len(MODELS), os.path.normpath(out)))


if __name__ == '__main__':
    main()
