#!/usr/bin/env python3
"""Writes the peer's side of the peer benchmark: a Godot 3 project of the same workload as
hunt_peer_workload, built at start-up from the level data that `hunt_peer_workload ...
--export FILE` writes (level 10's ground heights, its static colliders, the player's spawn
point and the animals with their volumes).

The project does what a Godot developer would: the ground a HeightMapShape, every collider
a StaticBody, every animal a KinematicBody moved with move_and_slide, each volume an Area
that reports the player through body_entered / body_exited signals, the rules in
_physics_process, which an animal turns off while it has nothing to do. Physics at 60 Hz,
on either of Godot's 3D physics back ends (Bullet, its default in 3.2, or its own
GodotPhysics). A chasing animal far from the player moves in the same lanes as ours: beyond
40 m every second step, beyond 100 m every fourth, by that many steps' way.

    make_project.py LEVEL_JSON PROJECT_DIR [Bullet|GodotPhysics]
"""
import json
import shutil
import sys
from pathlib import Path

PROJECT = """config_version=4

[application]
config/name="hunt peer workload"
run/main_scene="res://main.tscn"

[physics]
common/physics_fps=60
3d/physics_engine="{engine}"
"""

MAIN_SCENE = """[gd_scene load_steps=2 format=2]

[ext_resource path="res://main.gd" type="Script" id=1]

[node name="Main" type="Spatial"]
script = ExtResource( 1 )
"""

# The level, the player and the herd, built from level.json; prints the mean frame cost.
MAIN_GD = """extends Spatial

const WORLD_BIT = 1          # the ground, the static colliders and the animals' bodies
const PLAYER_BIT = 1 << 7    # the player's layer
const SENSES_BIT = 1 << 20   # the animals' volumes: they sense the player only

var mode = "react"
var animals = 10
var frames = 300
var warm_up = 120
var frame = 0
var started_usec = 0
var steps = 0
var steps_at_start = 0
var game_time = 0.0          # the physics steps' clock, seconds
var player
var player_hp = 100.0
var ground
var ground_height_at_centre = 0.0
var calibrated = false
var Animal = preload("res://animal.gd")
# GodotPhysics in 3.2 builds no HeightMapShape (it asks for a cell size the shape does not
# give) and has no collision for it: there the ground is the same triangles as a
# ConcavePolygonShape, split along the same diagonals as ours.
const HEIGHT_FIELD = HEIGHT_FIELD_SETTING

func _ready():
	for arg in OS.get_cmdline_args():
		var kv = arg.split("=")
		if kv.size() != 2:
			continue
		if kv[0] == "mode":
			mode = kv[1]
		elif kv[0] == "animals":
			animals = int(kv[1])
		elif kv[0] == "frames":
			frames = int(kv[1])
	var f = File.new()
	f.open("res://level.json", File.READ)
	var level = parse_json(f.get_as_text())
	f.close()
	make_ground(level["terrain"])
	for s in level["statics"]:
		make_static(s)
	make_player(level["player"])
	var list = level["animals"]
	for i in range(min(animals, list.size())):
		make_animal(list[i])

func v3(a):
	return Vector3(a[0], a[1], a[2])

func make_ground(t):
	var n = int(t["resolution"])
	var size = v3(t["size"])
	if not HEIGHT_FIELD:
		make_ground_triangles(t, n, size)
		return
	var shape = HeightMapShape.new()
	shape.map_width = n
	shape.map_depth = n
	shape.map_data = PoolRealArray(t["heights"])
	ground = StaticBody.new()
	ground.collision_layer = WORLD_BIT
	ground.collision_mask = 0
	var cs = CollisionShape.new()
	cs.shape = shape
	cs.scale = Vector3(size.x / (n - 1), 1, size.z / (n - 1))
	ground.add_child(cs)
	ground.translation = v3(t["origin"]) + Vector3(size.x * 0.5, 0, size.z * 0.5)
	var centre = (n - 1) / 2
	ground_height_at_centre = t["heights"][centre * n + centre]
	add_child(ground)

func make_ground_triangles(t, n, size):
	var o = v3(t["origin"])
	var h = t["heights"]
	var step = Vector3(size.x / (n - 1), 1, size.z / (n - 1))
	var faces = PoolVector3Array()
	for j in range(n - 1):
		for i in range(n - 1):
			var a = o + Vector3(i, h[j * n + i], j) * step
			var b = o + Vector3(i + 1, h[j * n + i + 1], j) * step
			var c = o + Vector3(i, h[(j + 1) * n + i], j + 1) * step
			var d = o + Vector3(i + 1, h[(j + 1) * n + i + 1], j + 1) * step
			faces.append_array(PoolVector3Array([a, b, c, b, d, c]))
	var shape = ConcavePolygonShape.new()
	shape.set_faces(faces)
	ground = StaticBody.new()
	ground.collision_layer = WORLD_BIT
	ground.collision_mask = 0
	var cs = CollisionShape.new()
	cs.shape = shape
	ground.add_child(cs)
	add_child(ground)
	calibrated = true

# A capsule shape along our axis (0 x, 1 y, 2 z); Godot 3's lies along z, cylinder only.
func capsule(radius, height, direction):
	var cs = CollisionShape.new()
	var shape = CapsuleShape.new()
	shape.radius = radius
	shape.height = max(0.01, height - 2 * radius)
	cs.shape = shape
	if int(direction) == 0:
		cs.rotation_degrees = Vector3(0, 90, 0)
	elif int(direction) == 1:
		cs.rotation_degrees = Vector3(90, 0, 0)
	return cs

func make_static(s):
	var body = StaticBody.new()
	body.collision_layer = WORLD_BIT
	body.collision_mask = 0
	var q = s["rotation"]
	body.transform = Transform(Basis(Quat(q[0], q[1], q[2], q[3])), v3(s["position"]))
	var cs
	if s["shape"] == "box":
		cs = CollisionShape.new()
		var box = BoxShape.new()
		box.extents = v3(s["size"]) * 0.5
		cs.shape = box
	elif s["shape"] == "capsule":
		cs = capsule(s["radius"], s["height"], s["direction"])
	else:
		cs = CollisionShape.new()
		var sphere = SphereShape.new()
		sphere.radius = s["radius"]
		cs.shape = sphere
	body.add_child(cs)
	if s["tag"] == "NoHitMark":
		body.add_to_group("NoHitMark")
	add_child(body)

func make_player(p):
	player = KinematicBody.new()
	player.collision_layer = PLAYER_BIT
	player.collision_mask = WORLD_BIT
	player.translation = v3(p)
	var cs = capsule(0.4, 1.8, 1)
	cs.translation = Vector3(0, 0.9, 0)
	player.add_child(cs)
	player.add_to_group("Player")
	add_child(player)

func make_animal(a):
	var body = Animal.new()
	body.main = self
	body.predator = a["predator"]
	body.damage = a["damage"]
	body.collision_layer = WORLD_BIT
	body.collision_mask = WORLD_BIT
	body.translation = v3(a["position"])
	body.rotation_degrees = Vector3(0, a["yaw"], 0)
	var c = a["capsule"]
	var cs = capsule(c["radius"], c["height"], c["direction"])
	cs.translation = v3(c["center"])
	body.add_child(cs)
	for v in a["volumes"]:
		var area = Area.new()
		area.collision_layer = SENSES_BIT
		area.collision_mask = PLAYER_BIT
		area.monitorable = false
		area.translation = v3(v["offset"])
		var ss = CollisionShape.new()
		var sphere = SphereShape.new()
		sphere.radius = v["radius"]
		ss.shape = sphere
		area.add_child(ss)
		area.connect("body_entered", body, "_on_volume_entered", [area, v["attack"]])
		area.connect("body_exited", body, "_on_volume_exited", [v["attack"]])
		body.add_child(area)
	if mode == "chase":
		body.hitted = true
	add_child(body)
	body.set_physics_process(body.hitted)

func _physics_process(delta):
	steps += 1
	game_time += delta
	if not calibrated:
		# Lines the height field up with the level's heights, whatever Godot centres it on.
		calibrated = true
		var from = Vector3(ground.translation.x, 1000, ground.translation.z)
		var hit = get_world().direct_space_state.intersect_ray(from, from + Vector3(0, -2000, 0))
		if hit:
			ground.translation.y += ground_height_at_centre - hit.position.y

func _process(_delta):
	frame += 1
	if frame == warm_up:
		started_usec = OS.get_ticks_usec()
		steps_at_start = steps
	elif frame == warm_up + frames:
		var us = float(OS.get_ticks_usec() - started_usec) / frames
		var reacting = 0
		for c in get_children():
			if c is Animal and (c.inside > 0 or c.hitted):
				reacting += 1
		print("mean_us=%.2f frames=%d steps_per_frame=%.2f animals=%d reacting=%d" % [us, frames, float(steps - steps_at_start) / frames, animals, reacting])
		get_tree().quit()
"""

# One animal's rules, as the game's trigger-driven behaviour has them.
ANIMAL_GD = """extends KinematicBody

var main
var predator = false
var damage = 0.0
var hitted = false
var animal_die = false
var inside = 0                # volumes that hold the player now
var attack = false
var once = false
var attack_rate = 3.0
var next_attack = 3.0
var alerted = {}              # volumes that raised the alert
var lane = 1                  # steps between two moves of a chase, by the distance to the player
var lane_phase = 0

func _on_volume_entered(body, area, is_attack):
	if not body.is_in_group("Player"):
		return
	inside += 1
	if not alerted.has(area):
		alerted[area] = true
	if is_attack:
		attack = true
	set_physics_process(true)

func _on_volume_exited(body, is_attack):
	if not body.is_in_group("Player"):
		return
	inside -= 1
	if is_attack:
		attack = false

func _physics_process(delta):
	if animal_die:
		return
	var follow = inside > 0
	if hitted and not attack:
		chase()
	if predator:
		if follow and not attack:
			chase()
		elif follow and attack:
			bite()
		elif not hitted:
			set_physics_process(false)   # idle until a volume reports the player
		return
	if follow:
		run_off(delta)
	elif not hitted:
		set_physics_process(false)

func chase():
	var to = main.player.global_transform.origin - global_transform.origin
	to.y = 0
	var d = to.length()
	if d < 1.5:
		return
	# Beyond 40 m (100 m) every second (fourth) step at twice (four times) the speed; a
	# chaser goes back to a faster lane 2 m nearer.
	lane = 4 if d > 100.0 + (2.0 if lane < 4 else 0.0) else (2 if d > 40.0 + (2.0 if lane < 2 else 0.0) else 1)
	lane_phase = (lane_phase + 1) % lane
	if lane_phase != 0:
		return
	rotation.y = atan2(to.x, to.z)
	move_and_slide((to / d * 2.0 + Vector3(0, -2, 0)) * lane, Vector3.UP)

func run_off(_delta):
	var from = global_transform.origin + Vector3.UP
	var forward = global_transform.basis.z
	var hit = get_world().direct_space_state.intersect_ray(from, from + forward * 1000, [self])
	if hit and hit.collider.is_in_group("NoHitMark"):
		rotate_y(deg2rad(2))
	move_and_slide(forward * 4.0 + Vector3(0, -2, 0), Vector3.UP)

func bite():
	var now = main.game_time
	if not once:
		once = true
		attack_rate = now
	else:
		attack_rate = 3.0
	if now > next_attack:
		next_attack += attack_rate
		look_at(main.player.global_transform.origin, Vector3.UP)
		main.player_hp -= damage
"""


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["Bullet"], ["GodotPhysics"]):
        sys.exit(__doc__)
    level, out = Path(sys.argv[1]), Path(sys.argv[2])
    engine = sys.argv[3] if len(sys.argv) == 4 else "Bullet"
    json.loads(level.read_text())  # refuse a broken export here rather than in Godot
    out.mkdir(parents=True, exist_ok=True)
    (out / "project.godot").write_text(PROJECT.format(engine=engine))
    (out / "main.tscn").write_text(MAIN_SCENE)
    (out / "main.gd").write_text(MAIN_GD.replace("HEIGHT_FIELD_SETTING", "true" if engine == "Bullet" else "false"))
    (out / "animal.gd").write_text(ANIMAL_GD)
    shutil.copyfile(level, out / "level.json")


if __name__ == "__main__":
    main()
